#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include "profiles/ProfileDeploy.h"
#include "ui/resources/ImageList.h"
#include "ui/resources/ListStyles.h"
#include "ui/resources/SkinData.h"

namespace reelcast {

// The program's one holder of looks: the two skins, the picture lists of toolbars, rows and
// buttons, the catalogue icons with their name-to-position maps, the segment bar picture and the
// list styles. It is never shown. Pictures are read from the skin folder (program folder + the
// product information's SkinPath): fixed ones from "Images/", catalogue icons from "Icons/".
class TResourceForm {
  public:
    // Becomes the program's holder, ResourceForm(), until it is destroyed.
    TResourceForm();
    ~TResourceForm();
    TResourceForm(const TResourceForm&) = delete;
    TResourceForm& operator=(const TResourceForm&) = delete;

    QString SkinFolder() const;

    // Reads "MainForm.ini", then "Form.ini".
    void LoadSkins();
    // Sizes the three catalogue icon lists from the catalogue's icon sizes.
    void SizeCatalogLists(const TProfileDeploy& deploy = GetProfileDeploy());
    // Each empties its list and map and loads every distinct icon file the catalogue names, from
    // the last category to the first; a name met again keeps its first position.
    void LoadCategoryIcons(const TProfileDeploy& deploy = GetProfileDeploy());
    void LoadFormatIcons(const TProfileDeploy& deploy = GetProfileDeploy());
    void LoadProfileIcons(const TProfileDeploy& deploy = GetProfileDeploy());
    // Fills the fixed lists slot by slot (a missing file leaves its slot empty) and reads the
    // segment bar picture when the skin has one.
    void LoadFixedPictures();

    // Position of an icon file name in its list, -1 when it has none.
    int CategoryIconIndex(const QString& name) const { return categoryIcons_.value(name, -1); }
    int FormatIconIndex(const QString& name) const { return formatIcons_.value(name, -1); }
    int ProfileIconIndex(const QString& name) const { return profileIcons_.value(name, -1); }

    // The list styles of the look the form skin is in.
    TListStyles ListStyles() const { return TListStyles::For(FormSkinData.IsDark()); }

    TSkinData FormSkinData;  // dialogs and most controls
    TSkinData MainSkinData;  // the main window's frame
    TImageList PreviewButtonImageList{14, 15};
    TImageList CatalogImageList{22, 22};
    TImageList FormatIconImageList{70, 45};
    TImageList ProfilesPngImageList{16, 16};
    TImageList TasksListButtonImageList{32, 32};
    TImageList ImageList16x16{16, 16};
    QImage SplitAreaImage;

  private:
    void LoadIcons(const QStringList& names, TImageList& list, QHash<QString, int>& map);

    QHash<QString, int> categoryIcons_;
    QHash<QString, int> formatIcons_;
    QHash<QString, int> profileIcons_;
};

// The holder the start-up sequence made; null while there is none.
TResourceForm* ResourceForm();

// The segment bar picture drawn when the skin has none: 17 by 7.
QImage BuiltInSplitAreaImage();

}  // namespace reelcast

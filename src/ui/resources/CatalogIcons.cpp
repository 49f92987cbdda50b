// The three catalogue icon lists, filled from the names the catalogue gives.
#include <QFileInfo>

#include "ui/resources/ResourceForm.h"

namespace reelcast {

namespace {

// Only a plain file name inside the icon folder: the catalogue never makes us read elsewhere.
bool IsPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(u'/') && name != QStringLiteral(".") &&
           name != QStringLiteral("..");
}

// Categories are walked from the last to the first, their contents in order.
template <typename Visit>
void WalkCategoriesBackwards(const TProfileDeploy& deploy, Visit visit) {
    for (auto it = deploy.Categories.rbegin(); it != deploy.Categories.rend(); ++it)
        visit(*it);
}

}  // namespace

void TResourceForm::SizeCatalogLists(const TProfileDeploy& deploy) {
    // A catalogue's size the lists refuse leaves them at their own.
    static_cast<void>(
        CatalogImageList.SetSize(deploy.CategoryIconWidth, deploy.CategoryIconHeight));
    static_cast<void>(FormatIconImageList.SetSize(deploy.FormatIconWidth, deploy.FormatIconHeight));
    static_cast<void>(
        ProfilesPngImageList.SetSize(deploy.ProfileIconWidth, deploy.ProfileIconHeight));
}

void TResourceForm::LoadIcons(const QStringList& names, TImageList& list,
                              QHash<QString, int>& map) {
    list.Clear();
    map.clear();
    const QString folder = SkinFolder() + QStringLiteral("Icons/");
    for (const QString& name : names) {
        if (map.contains(name) || !IsPlainFileName(name) || !QFileInfo(folder + name).isFile())
            continue;
        map.insert(name, list.Count());
        static_cast<void>(list.Add(folder + name));  // an unreadable icon keeps its slot, empty
    }
}

void TResourceForm::LoadCategoryIcons(const TProfileDeploy& deploy) {
    QStringList names;
    WalkCategoriesBackwards(deploy, [&](const TCategoryInfo& c) { names.append(c.IconFileName); });
    LoadIcons(names, CatalogImageList, categoryIcons_);
}

void TResourceForm::LoadFormatIcons(const TProfileDeploy& deploy) {
    QStringList names;
    // Only the categories are reversed. With A holding formats f1 and f2, and B holding f3, the
    // names come as f3, f1, f2.
    WalkCategoriesBackwards(deploy, [&](const TCategoryInfo& c) {
        for (const TFormatInfo& f : c.Formats)
            names.append(f.IconFileName);
    });
    LoadIcons(names, FormatIconImageList, formatIcons_);
}

void TResourceForm::LoadProfileIcons(const TProfileDeploy& deploy) {
    QStringList names;
    // Formats and profiles keep their catalogue order inside each category, as in LoadFormatIcons.
    WalkCategoriesBackwards(deploy, [&](const TCategoryInfo& c) {
        for (const TFormatInfo& f : c.Formats)
            for (const TProfileInfo& p : f.Profiles)
                names.append(p.IconFileName);
    });
    LoadIcons(names, ProfilesPngImageList, profileIcons_);
}

}  // namespace reelcast

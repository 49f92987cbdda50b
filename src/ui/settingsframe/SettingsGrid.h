#pragma once

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>

#include "ui/settingsframe/GridRow.h"

class QLabel;
class QTreeView;

namespace reelcast {

class TGridDelegate;
class TGridModel;
class TProfile;
class WM9EncoderDllWarper;
class RealEncoderDllWarper;

// The plug-ins whose lists and names some rows of Windows Media and RealMedia profiles show;
// either may be null or not loaded.
struct TGridPlugins {
    WM9EncoderDllWarper* Wmv = nullptr;
    RealEncoderDllWarper* Real = nullptr;
};

// The parameter grid: every parameter of the profile on show in a caption and an editor column
// under category bands, with a description of the focused parameter below. Rows hold the values
// being edited; Commit writes them into the profile's items.
class TSettingsGrid : public QWidget {
    Q_OBJECT
  public:
    TSettingsGrid(TGridPlugins plugins, QWidget* parent = nullptr);
    ~TSettingsGrid() override;

    // Rebuilds every row for profile (null: none), which must outlive the rows.
    void Build(TProfile* profile);
    // Writes every parameter row into its item; nothing without a profile. True when an item's
    // value changed.
    bool Commit();
    TProfile* Profile() const { return profile_; }
    const TGridPlugins& Plugins() const { return plugins_; }

    // Row access; a key without a row gives null, and the setters ignore null.
    TGridRow* Row(const QString& key) const;
    std::vector<TGridRow*> ParameterRows() const;
    // Set in code: no change handler runs.
    void SetRowValue(TGridRow* row, const QVariant& value);
    void SetRowEntries(TGridRow* row, const QStringList& entries, bool pickOnly);
    void SetRowEnabled(TGridRow* row, bool enabled);
    void SetRowVisible(TGridRow* row, bool visible);
    // Every band is shown exactly when a row under it is.
    void UpdateBands();
    // Gives the row the focus with its editor open; null takes the focus from every row.
    void FocusRow(TGridRow* row);
    TGridRow* FocusedRow() const;
    // Whether the view shows the row (its own flag and every band above it).
    [[nodiscard]] bool RowShown(const TGridRow* row) const;

    // What runs when the user changes "s", "ac", "b" or "ab": the simple page's synchronisation.
    void SetSimpleSync(std::function<void(const QString& key)> sync) { sync_ = std::move(sync); }

    QTreeView* View() const { return CustomSettingsGrid; }
    TGridModel* Model() const { return model_; }

  signals:
    // The user changed a value in an editor and the profile holds it already: every keystroke or
    // step that changes the profile, not only the end of an edit.
    void ProfileEdited();

  private:
    void RowEdited(TGridRow* row);
    void GridEdited();
    void RunHandlers(TGridRow* row);
    void CommitEdit();
    void FocusedRowChanged();
    void ReopenEditor(const TGridRow* row);
    void ApplyHidden(const TGridRow* row);

    TGridPlugins plugins_;
    TProfile* profile_ = nullptr;
    TGridModel* model_;
    TGridDelegate* delegate_;
    QTreeView* CustomSettingsGrid;
    QLabel* lblItemName;
    QLabel* lblItemDesc;
    std::function<void(const QString&)> sync_;
    const TGridRow* editorRow_ = nullptr;
};

}  // namespace reelcast

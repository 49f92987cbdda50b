/*
 * Drives a two-column parameter editor over a tree view: rows are built from a profile, edits go
 * back into its items, and one persistent editor follows the current row. An edit runs the row's
 * change handlers, then commits all rows, and is announced only if some item's value changed. A
 * null profile_ switches writing off, which keeps late editor events during a rebuild or
 * destruction out of any profile. Visibility is a flag on the row that has to be pushed to the
 * view separately.
 */
#include "ui/settingsframe/SettingsGrid.h"

#include "ui/settingsframe/RateControlRows.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "backends/RealEncoderDllWarper.h"
#include "backends/WM9EncoderDllWarper.h"
#include "profiles/FriendlyNameMap.h"
#include "profiles/Profile.h"
#include "ui/resources/ResourceForm.h"
#include "ui/settingsframe/GridCommit.h"
#include "ui/settingsframe/GridDelegate.h"
#include "ui/settingsframe/GridModel.h"
#include "ui/settingsframe/GridRows.h"
#include "ui/settingsframe/RealRows.h"
#include "ui/settingsframe/WmvRows.h"

namespace reelcast {

namespace {

constexpr int kCaptionColumnWidth = 124;
constexpr int kWidestCaptionColumn = 190;

// Works bottom-up: a nested band gets its own flag before it counts for its parent. There is no
// early exit, since later nested bands need updating even after a visible row is found. A band
// without children comes out hidden.
bool UpdateBand(TGridRow& band) {
    bool any = false;
    for (const auto& child : band.Children) {
        if (child->IsCategory())
            child->Visible = UpdateBand(*child);
        any = any || child->Visible;
    }
    return any;
}

template <typename F>
void ForEachRow(TGridRow& parent, F f) {
    for (const auto& child : parent.Children) {
        f(*child);
        ForEachRow(*child, f);
    }
}

}  // namespace

TSettingsGrid::TSettingsGrid(TGridPlugins plugins, QWidget* parent)
    : QWidget(parent),
      plugins_(plugins),
      model_(new TGridModel(this)),
      delegate_(new TGridDelegate(this)),
      CustomSettingsGrid(new QTreeView(this)),
      lblItemName(new QLabel(this)),
      lblItemDesc(new QLabel(this)) {
    CustomSettingsGrid->setObjectName(QStringLiteral("CustomSettingsGrid"));
    CustomSettingsGrid->setAccessibleName(QStringLiteral("Parameters"));
    CustomSettingsGrid->setModel(model_);
    CustomSettingsGrid->setItemDelegate(delegate_);
    CustomSettingsGrid->setHeaderHidden(true);
    CustomSettingsGrid->setRootIsDecorated(false);
    CustomSettingsGrid->setIndentation(8);
    CustomSettingsGrid->setAllColumnsShowFocus(true);
    CustomSettingsGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    CustomSettingsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    CustomSettingsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    CustomSettingsGrid->header()->setStretchLastSection(true);
    CustomSettingsGrid->header()->setMinimumSectionSize(40);
    CustomSettingsGrid->setColumnWidth(TGridModel::CaptionColumn, kCaptionColumnWidth);
    if (const TResourceForm* resources = ResourceForm())
        model_->SetStyles(resources->ListStyles());
    else
        model_->SetStyles(TListStyles::For(false));

    lblItemName->setObjectName(QStringLiteral("lblItemName"));
    QFont bold = lblItemName->font();
    bold.setBold(true);
    lblItemName->setFont(bold);
    lblItemDesc->setObjectName(QStringLiteral("lblItemDesc"));
    lblItemDesc->setWordWrap(true);
    lblItemDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblItemDesc->setMinimumHeight(lblItemDesc->fontMetrics().height() * 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(CustomSettingsGrid, 1);
    layout->addWidget(lblItemName);
    layout->addWidget(lblItemDesc);

    connect(model_, &TGridModel::Edited, this, &TSettingsGrid::RowEdited);
    connect(delegate_, &TGridDelegate::EditFinished, this, &TSettingsGrid::GridEdited);
    // This has to follow setModel, which creates the selection model; a later setModel would
    // install another one without this connection.
    connect(CustomSettingsGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TSettingsGrid::FocusedRowChanged);
}

TSettingsGrid::~TSettingsGrid() {
    profile_ = nullptr;  // an editor closing now must not write anywhere
}

void TSettingsGrid::Build(TProfile* profile) {
    // Order matters here: with profile_ null, closing the old editor cannot commit, and dropping
    // the focus closes that editor while its row still exists. Only then may Reset replace the
    // rows that editorRow_ could point to.
    profile_ = nullptr;
    FocusRow(nullptr);
    setUpdatesEnabled(false);
    editorRow_ = nullptr;
    model_->Reset(profile ? BuildGridRows(*profile) : nullptr);
    for (TGridRow* row : model_->ParameterRows()) {
        if (row->Name == u"s" || row->Name == u"ac" || row->Name == u"b" || row->Name == u"ab" ||
            row->Name == u"crf" || row->Name == u"ratecontrol") {
            const QString key = row->Name;
            // The key is captured by value and sync_ is looked up when the handler runs, so
            // SetSimpleSync also works after Build.
            row->OnChange.push_back([this, key] {
                if (sync_)
                    sync_(key);
            });
        }
    }
    ForEachRow(*model_->Root(), [this](TGridRow& row) { ApplyHidden(&row); });
    // Set before the helpers below run, so that Profile() already gives them the new profile.
    profile_ = profile;
    ApplyRateControlRows(*this);
    if (profile) {
        if (profile->ProfileType == TProfileType::WMV && plugins_.Wmv && plugins_.Wmv->AllFound())
            ApplyWmvRows(*this, *plugins_.Wmv);
        else if (profile->ProfileType == TProfileType::Real && plugins_.Real &&
                 plugins_.Real->AllFound())
            ApplyRealRows(*this, *plugins_.Real);
    }
    CustomSettingsGrid->expandAll();
    ForEachRow(*model_->Root(), [this](TGridRow& row) {
        if (row.IsCategory()) {
            const QModelIndex index = model_->IndexOf(&row);
            CustomSettingsGrid->setFirstColumnSpanned(index.row(), index.parent(), true);
        }
    });
    // Captions are read whole, up to a width that leaves the values theirs.
    CustomSettingsGrid->resizeColumnToContents(TGridModel::CaptionColumn);
    // A content width of 90 becomes 124, 150 stays, and 250 is cut to 190.
    CustomSettingsGrid->setColumnWidth(
        TGridModel::CaptionColumn,
        std::clamp(CustomSettingsGrid->columnWidth(TGridModel::CaptionColumn), kCaptionColumnWidth,
                   kWidestCaptionColumn));
    setUpdatesEnabled(true);
}

bool TSettingsGrid::Commit() {
    if (!profile_)
        return false;
    bool changed = false;
    for (TGridRow* row : model_->ParameterRows()) {
        const QString before = row->Item ? row->Item->Value : QString();
        // Runs for every row, even once a change is known. Comparing the item's value before and
        // after makes a commit of unchanged rows report false; a row without an item never counts
        // as a change.
        CommitRow(*row, *profile_, plugins_);
        changed = changed || (row->Item && row->Item->Value != before);
    }
    return changed;
}

TGridRow* TSettingsGrid::Row(const QString& key) const {
    return model_->FindRow(key);
}

std::vector<TGridRow*> TSettingsGrid::ParameterRows() const {
    return model_->ParameterRows();
}

void TSettingsGrid::SetRowValue(TGridRow* row, const QVariant& value) {
    if (!row)
        return;
    row->Value = value;
    model_->RowChanged(row);
}

// A row that already was a list keeps its value even if the new entries lack it, so a caller that
// needs a matching value sets it afterwards.
void TSettingsGrid::SetRowEntries(TGridRow* row, const QStringList& entries, bool pickOnly) {
    if (!row)
        return;
    const bool wasList = row->Editor == TGridEditor::DropDown;
    row->Editor = TGridEditor::DropDown;
    row->Entries = entries;
    row->PickOnly = pickOnly;
    if (!wasList)
        row->Value = QVariant();  // a number is not an entry
    model_->RowChanged(row);
    ReopenEditor(row);
}

void TSettingsGrid::SetRowEnabled(TGridRow* row, bool enabled) {
    // Leaving early when nothing changes keeps an open editor from being closed and reopened under
    // the user.
    if (!row || row->Enabled == enabled)
        return;
    row->Enabled = enabled;
    model_->RowChanged(row);
    ReopenEditor(row);
}

void TSettingsGrid::SetRowVisible(TGridRow* row, bool visible) {
    if (!row)
        return;
    // The bands above are not touched; call UpdateBands after a batch of these changes.
    row->Visible = visible;
    ApplyHidden(row);
}

void TSettingsGrid::UpdateBands() {
    for (const auto& child : model_->Root()->Children)
        if (child->IsCategory())
            child->Visible = UpdateBand(*child);
    // A second pass, because UpdateBand only sets flags; the view keeps its own record of hidden
    // rows.
    ForEachRow(*model_->Root(), [this](TGridRow& row) {
        if (row.IsCategory())
            ApplyHidden(&row);
    });
}

void TSettingsGrid::ApplyHidden(const TGridRow* row) {
    const QModelIndex index = model_->IndexOf(row);
    if (index.isValid())
        CustomSettingsGrid->setRowHidden(index.row(), index.parent(), !row->Visible);
}

bool TSettingsGrid::RowShown(const TGridRow* row) const {
    // Stops at the root, which has no parent, so the root's own flag is never consulted.
    for (const TGridRow* r = row; r && r->Parent; r = r->Parent)
        if (!r->Visible)
            return false;
    return row != nullptr;
}

void TSettingsGrid::FocusRow(TGridRow* row) {
    if (!row) {
        // Clearing the current index triggers FocusedRowChanged, which closes the open editor;
        // clearing the selection alone would not.
        CustomSettingsGrid->selectionModel()->clearCurrentIndex();
        CustomSettingsGrid->clearSelection();
        return;
    }
    const QModelIndex index = model_->IndexOf(row, TGridModel::ValueColumn);
    CustomSettingsGrid->setCurrentIndex(index);
    CustomSettingsGrid->scrollTo(index);
    CustomSettingsGrid->setFocus(Qt::OtherFocusReason);
}

TGridRow* TSettingsGrid::FocusedRow() const {
    return model_->RowAt(CustomSettingsGrid->currentIndex());
}

void TSettingsGrid::RowEdited(TGridRow* row) {
    // Handlers come before the commit so that values they set in other rows are written in the
    // same pass, under a single ProfileEdited.
    RunHandlers(row);
    // Into the profile at once: whoever shows what the profile gives follows the typing.
    CommitEdit();
}

void TSettingsGrid::GridEdited() {
    if (!profile_)
        return;
    // Bands have no parameter to react to, so their handlers are skipped, but the commit below
    // still covers all rows.
    if (TGridRow* row = FocusedRow(); row && !row->IsCategory())
        RunHandlers(row);
    CommitEdit();
}

void TSettingsGrid::RunHandlers(TGridRow* row) {
    // Handlers may replace this row's handlers (never during a rebuild): run a copy.
    const auto handlers = row->OnChange;
    for (const auto& handler : handlers)
        handler();
}

void TSettingsGrid::CommitEdit() {
    // The end of an edit usually finds its value already committed by RowEdited; the comparison in
    // Commit then suppresses a second signal.
    if (Commit())
        emit ProfileEdited();
}

void TSettingsGrid::FocusedRowChanged() {
    // By now the current index is the new one, so editorRow_ is what still tells which row's
    // editor to close. On a band or with no row, the labels keep their last text.
    if (editorRow_) {
        CustomSettingsGrid->closePersistentEditor(
            model_->IndexOf(editorRow_, TGridModel::ValueColumn));
        editorRow_ = nullptr;
    }
    const TGridRow* row = FocusedRow();
    if (!row || row->IsCategory())
        return;
    lblItemName->setText(row->Item ? row->Item->Caption : row->Caption);
    lblItemDesc->setText(profile_
                             ? GetFriendlyNameMap().GetDescription(row->Name, profile_->ProfileType)
                             : GetFriendlyNameMap().GetDescription(row->Name));
    if (row->Enabled) {
        editorRow_ = row;
        CustomSettingsGrid->openPersistentEditor(model_->IndexOf(row, TGridModel::ValueColumn));
    }
}

// Calling FocusedRowChanged closes the editor and opens a fresh one that fits the row's new
// entries; a row just disabled gets none. Rows without the focus have no editor to renew.
void TSettingsGrid::ReopenEditor(const TGridRow* row) {
    if (row == FocusedRow())
        FocusedRowChanged();
}

}  // namespace reelcast

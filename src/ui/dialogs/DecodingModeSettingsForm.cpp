/*
 * Works through buffer_, the one item being edited: choosing a row loads it from map_, ShowBuffer
 * puts it into the fields, and Modify writes the fields back through it. The flag adding_ tells
 * that the buffer holds a new item, which has no entry in map_ to remove. The list model reads
 * map_ by reference, so a handler that changes the map calls ShowBuffer afterwards to bring the
 * list up to date. Nothing outside the dialog changes until accept(), which stores the map and the
 * choice for several streams.
 */
#include "ui/dialogs/DecodingModeSettingsForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "backends/DecoderModeTables.h"
#include "core/Folders.h"
#include "core/ProductInfo.h"
#include "core/Settings.h"
#include "core/ShellHelpers.h"
#include "ui/base/DialogLayout.h"
#include "ui/base/MultiStreamsMethod.h"
#include "ui/dialogs/DecoderModeCaptions.h"
#include "ui/dialogs/DecoderModeListModel.h"

namespace reelcast {

namespace {

QComboBox* MakeModeBox() {
    auto* box = new QComboBox;
    // Captions stand in the order of the mode codes, so an index in this box is the code itself
    // and needs no table to convert it.
    box->addItems(DecoderModeCaptions());
    return box;
}

QPushButton* MakeButton(const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    // A push button in a dialog is auto-default otherwise, and while it had the focus it would
    // take the Enter key from the dialog's default button.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The model keeps a reference to map_, so map_ has to be constructed first; the order of the
// members in the class sees to that, not the order written here. The reference stays good when
// map_ is assigned later, since only the contents change.
TDecodingModeSettingsForm::TDecodingModeSettingsForm(QWidget* parent)
    : TBaseForm(parent),
      map_(GetDecoderModeMap()),
      model_(new TDecoderModeListModel(map_, this)),
      cbDefaultDecoderMode(MakeModeBox()),
      lvMapList(new QTreeView),
      btnAdd(MakeButton("btnAdd", "Add")),
      btnDelete(MakeButton("btnDelete", "Remove")),
      btnSave(MakeButton("btnSave", "Modify")),
      edtExt(new QLineEdit),
      edtNote(new QLineEdit),
      cbDecoderMode(MakeModeBox()),
      cbFirstStream(new QRadioButton("First Stream")),
      cbSelectByUser(new QRadioButton("Select By User")) {
    setObjectName(QStringLiteral("DecodingModeSettingsForm"));
    setWindowTitle(QStringLiteral("Decoding Mode Settings"));
    // Without a shipped table the defaults are an empty one.
    static_cast<void>(shipped_.Load(ShippedDecoderModeTablePath()));
    BuildLayout();

    // A mode code with no caption leaves the box blank: with five captions, code 4 selects the
    // last one and code 5 gives -1. If the box is still blank on OK, accept() stores mode 0.
    cbDefaultDecoderMode->setCurrentIndex(
        map_.GetDefaultMode() < DecoderModeCaptions().size() ? map_.GetDefaultMode() : -1);
    // BuildLayout must have run by now: the view gets its selection model in setModel, and before
    // that there is nothing to connect to.
    connect(lvMapList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TDecodingModeSettingsForm::lvMapListSelectItem);
    connect(btnAdd, &QPushButton::clicked, this, &TDecodingModeSettingsForm::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, &TDecodingModeSettingsForm::btnSaveClick);
    connect(btnDelete, &QPushButton::clicked, this, &TDecodingModeSettingsForm::btnDeleteClick);
    // Comes after the connection above, so that making the first row current also loads its item
    // into the buffer and the fields. With an empty map the fields start empty.
    if (model_->rowCount() > 0)
        lvMapList->setCurrentIndex(model_->index(0, 0));

    const bool byUser = ReadMultiStreamsMethod(TMultiStreamsMethod::SelectByUser) ==
                        TMultiStreamsMethod::SelectByUser;
    (byUser ? cbSelectByUser : cbFirstStream)->setChecked(true);
}

TDecodingModeSettingsForm::~TDecodingModeSettingsForm() = default;

void TDecodingModeSettingsForm::BuildLayout() {
    lvMapList->setObjectName(QStringLiteral("lvMapList"));
    lvMapList->setModel(model_);
    lvMapList->setRootIsDecorated(false);
    // Lets the view measure one row and use that height for the others.
    lvMapList->setUniformRowHeights(true);
    lvMapList->setAllColumnsShowFocus(true);
    lvMapList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMapList->setSelectionMode(QAbstractItemView::SingleSelection);
    lvMapList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvMapList->setToolTip(QStringLiteral("Decoder mode by file extension"));
    lvMapList->header()->setStretchLastSection(true);
    lvMapList->header()->setSectionsMovable(false);
    lvMapList->setAlternatingRowColors(true);
    // The columns' widths, or their captions' where the desktop's font needs more.
    for (const auto& [column, width] : {std::pair{TDecoderModeListModel::ExtColumn, 100},
                                        std::pair{TDecoderModeListModel::ModeColumn, 280}})
        lvMapList->setColumnWidth(column,
                                  std::max(width, lvMapList->header()->sectionSizeHint(column)));
    lvMapList->setMinimumSize(560, 220);

    auto* defaultRow = MakeFormLayout();
    AddFormRow(defaultRow, "lblDefaultDecoderMode", "Default Decoding Mode:", cbDefaultDecoderMode,
               "cbDefaultDecoderMode");

    auto* listButtons = new QVBoxLayout;
    listButtons->setSpacing(8);
    listButtons->addWidget(btnAdd);
    listButtons->addWidget(btnDelete);
    listButtons->addWidget(btnSave);
    listButtons->addStretch();
    auto* listRow = new QHBoxLayout;
    listRow->setSpacing(kRowSpacing);
    listRow->addWidget(lvMapList, 1);
    listRow->addLayout(listButtons);

    auto* itemFields = MakeFormLayout();
    auto* extAndNote = new QHBoxLayout;
    extAndNote->setSpacing(12);
    edtExt->setMaximumWidth(120);
    extAndNote->addWidget(edtExt);
    auto* noteLabel = new QLabel(QStringLiteral("Note:"));
    noteLabel->setObjectName(QStringLiteral("lblNote"));
    noteLabel->setBuddy(edtNote);
    edtNote->setObjectName(QStringLiteral("edtNote"));
    extAndNote->addWidget(noteLabel);
    extAndNote->addWidget(edtNote, 1);
    auto* extLabel = new QLabel(QStringLiteral("Extension Name"));
    extLabel->setObjectName(QStringLiteral("lblExt"));
    extLabel->setBuddy(edtExt);
    edtExt->setObjectName(QStringLiteral("edtExt"));
    itemFields->addRow(extLabel, extAndNote);
    AddFormRow(itemFields, "lblDecoderMode", "Decoding Mode:", cbDecoderMode, "cbDecoderMode");

    // The two radio buttons exclude each other because the layouts give both this form as their
    // parent; a button group is not needed.
    cbFirstStream->setObjectName(QStringLiteral("cbFirstStream"));
    cbSelectByUser->setObjectName(QStringLiteral("cbSelectByUser"));
    auto* streamChoice = new QHBoxLayout;
    streamChoice->setSpacing(20);
    streamChoice->addWidget(cbFirstStream);
    streamChoice->addWidget(cbSelectByUser);
    streamChoice->addStretch();
    auto* streamsLabel = new QLabel(QStringLiteral("Multi-Audio / Video Streams:"));
    streamsLabel->setObjectName(QStringLiteral("lblMultiStreams"));
    itemFields->addRow(streamsLabel, streamChoice);

    QDialogButtonBox* buttons = MakeOkCancelButtons(this);
    QPushButton* restore =
        AddDialogButton(buttons, QStringLiteral("btnRestoreDefaults"),
                        QStringLiteral("Restore Defaults"), QDialogButtonBox::ResetRole);
    restore->setAutoDefault(false);
    restore->setToolTip(QStringLiteral("The table as the program came with it"));
    // A button with the reset role triggers neither accepted nor rejected of the box, so its own
    // click is connected, and pressing it leaves the dialog open.
    connect(restore, &QPushButton::clicked, this,
            &TDecodingModeSettingsForm::btnRestoreDefaultsClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    layout->setSpacing(kWindowMargin);
    layout->addLayout(defaultRow);
    layout->addLayout(listRow, 1);
    layout->addLayout(itemFields);
    layout->addWidget(buttons);
}

bool TDecodingModeSettingsForm::RowSelected() const {
    return lvMapList->currentIndex().isValid();
}

void TDecodingModeSettingsForm::lvMapListSelectItem(const QModelIndex& current) {
    // The model lists the map in key order, so a row number is also the position GetItem expects.
    // With no current row the fields keep what they show.
    if (!current.isValid() || !map_.GetItem(current.row(), buffer_))
        return;
    // Choosing a row ends an Add that was not saved. The new item lived only in the buffer, which
    // GetItem has just filled with the chosen one.
    adding_ = false;
    ShowBuffer();
}

void TDecodingModeSettingsForm::ShowBuffer() {
    // Taken before Refresh, since rereading the rows can cost the view its current index.
    const int row = lvMapList->currentIndex().row();
    {
        // The list keeps its position; moving back to it is no new choice of row.
        const QSignalBlocker quiet(lvMapList->selectionModel());
        model_->Refresh();
        // The position may be gone after a removal: when the last of five rows was deleted, row 4
        // is not below the new count of 4, and nothing is set.
        if (row >= 0 && row < model_->rowCount())
            lvMapList->setCurrentIndex(model_->index(row, 0));
    }
    // With the selection model's signals blocked the view is not told of the change, so the
    // repaint is asked for here.
    lvMapList->viewport()->update();
    edtExt->setText(buffer_.Ext);
    edtNote->setText(buffer_.Note);
    // Setting the text leaves the cursor at its end, and a long note would show only its tail.
    edtNote->setCursorPosition(0);
    cbDecoderMode->setCurrentIndex(buffer_.Mode < DecoderModeCaptions().size() ? buffer_.Mode : -1);
}

void TDecodingModeSettingsForm::btnAddClick() {
    // A sample extension and mode 0 to start from. The item is only in the buffer, and map_ does
    // not know it until Modify.
    buffer_ = TDecoderModeMapItem{QStringLiteral(".Ext"), QString(), 0};
    adding_ = true;
    ShowBuffer();
}

void TDecodingModeSettingsForm::btnSaveClick() {
    // The removal must come before the buffer takes the typed values, because buffer_.Ext is still
    // the key the item is stored under. Changing ".avi" to ".mkv" removes ".avi" here and adds
    // ".mkv" below; the other way round ".avi" would stay in the map as a second entry.
    if (!adding_ && RowSelected())
        // The item being edited, under its old extension; a new one has none to remove.
        static_cast<void>(map_.Remove(buffer_.Ext));
    // A blank box has index -1, which the cast to a byte would turn into 255; max makes it mode 0.
    buffer_.Mode = static_cast<std::uint8_t>(std::max(0, cbDecoderMode->currentIndex()));
    buffer_.Ext = edtExt->text();
    buffer_.Note = edtNote->text();
    map_.SetItem(buffer_);
    ShowBuffer();
    adding_ = false;
}

void TDecodingModeSettingsForm::btnDeleteClick() {
    // During an Add this button only calls the new item off: the row still current in the list is
    // not the one being edited and must not be removed.
    if (!adding_ && RowSelected())
        static_cast<void>(map_.Remove(buffer_.Ext));  // a row not saved yet is in no map
    adding_ = false;
    ShowBuffer();
}

void TDecodingModeSettingsForm::btnRestoreDefaultsClick() {
    // Copies the contents into the same object, so the model's reference still points at the map
    // being edited. The program's own map is untouched until OK.
    map_ = shipped_;
    adding_ = false;
    cbDefaultDecoderMode->setCurrentIndex(
        map_.GetDefaultMode() < DecoderModeCaptions().size() ? map_.GetDefaultMode() : -1);
    // Emptied first, so that the fields go blank when the shipped table has no item to put in
    // them.
    buffer_ = TDecoderModeMapItem{};
    // Fails for an empty table. The current index is then cleared as well, which makes
    // RowSelected() false, so Remove and Modify have no old entry to take out.
    if (!map_.GetItem(0, buffer_)) {
        lvMapList->setCurrentIndex({});
        ShowBuffer();
        return;
    }
    {
        // The first row is chosen anew, and its item shown below, whatever row was current.
        const QSignalBlocker quiet(lvMapList->selectionModel());
        model_->Refresh();
        lvMapList->setCurrentIndex(model_->index(0, 0));
    }
    // The row was set with signals blocked, so lvMapListSelectItem did not run and the fields have
    // to be filled by this call.
    ShowBuffer();
}

void TDecodingModeSettingsForm::accept() {
    // The box for the default mode has no handler of its own; its value enters the map only here,
    // before the tables are saved.
    map_.SetDefaultMode(
        static_cast<std::uint8_t>(std::max(0, cbDefaultDecoderMode->currentIndex())));
    const TDecoderModeSaving saved = SaveDecoderModeTables(map_, shipped_);
    if (saved.Error == 0) {
        // Read back as the next start reads it; the choice holds either way.
        if (!LoadDecoderModeTables())
            GetDecoderModeMap() = map_;
    } else {
        // The choice still holds for this run of the program.
        GetDecoderModeMap() = map_;
        // Both texts go into one arg() call, so a percent sign in the path is not taken for a
        // place to fill.
        ShowMessageBox(QStringLiteral("The decoding mode settings could not be saved to \"%1\" "
                                      "(%2); they apply until the program ends.")
                           .arg(saved.Path, SystemWords(saved.Error)),
                       ProductInfo().ApplicationName, mb::IconWarning);
    }
    // Read from the file each time it is needed: one not written does not take effect at all.
    if (!WriteMultiStreamsMethod(cbFirstStream->isChecked() ? TMultiStreamsMethod::FirstStream
                                                            : TMultiStreamsMethod::SelectByUser))
        ShowMessageBox(QStringLiteral("The choice for files with several streams could not be "
                                      "saved to \"%1\".")
                           .arg(GetSettingsFilePath()),
                       ProductInfo().ApplicationName, mb::IconWarning);
    // Reached on every path above: a failed save is reported but does not keep the dialog open.
    TBaseForm::accept();
}

}  // namespace reelcast

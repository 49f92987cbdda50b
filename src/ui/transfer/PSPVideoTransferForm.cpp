/*
 * Runs a modal window with two lists, the videos of a folder on the computer and those of a movie
 * folder on a mounted PSP, and copies or deletes the selected rows. The PSP side picks a volume
 * first, which sets pspRoot_ and detected_ together, and then reads its folder on the spot; the
 * computer side is read by reader_ on another thread and arrives in a callback. A transfer gathers
 * paths and sizes from one list, hands them to copier_ and sets copying_. Until the copier's last
 * signal clears that flag, both halves are disabled and the window refuses to close. Afterwards
 * the list that received the files is read again.
 */
#include "ui/transfer/PSPVideoTransferForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStorageInfo>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/Desktop.h"
#include "core/IniFile.h"
#include "core/ProductInfo.h"
#include "core/Settings.h"
#include "core/ShellHelpers.h"
#include "core/SourceFile.h"
#include "ui/base/DialogLayout.h"
#include "ui/base/ModalDialogs.h"
#include "ui/resources/FixedPictures.h"
#include "ui/resources/ResourceForm.h"
#include "ui/transfer/PSPCopyNames.h"
#include "ui/transfer/PSPFileListModel.h"
#include "ui/transfer/PSPReadWorker.h"
#include "ui/transfer/VideoThumbnail.h"

namespace reelcast {

namespace {

const QString kSettingsSection = QStringLiteral("LastSettings");
const QString kOutputIndexKey = QStringLiteral("PSPOutputIndex");
const QString kNotAvailable = QStringLiteral("n/a");

// Each entry of cbPSPMovieFolder carries its volume's root and its full movie folder as separate
// data, because the visible text may have the volume's name in front and cannot serve as a path.
constexpr int kRootRole = Qt::UserRole;
constexpr int kFolderRole = Qt::UserRole + 1;

// The free space the PSP keeps beyond the copies, in megabytes.
constexpr qint64 kReservedMB = 2;

// The root must end in a slash, since the folder name is appended directly: "/media/psp/" is
// tested as "/media/psp/MP_ROOT". An empty root is refused first; otherwise the name alone would
// be looked up in the program's working directory.
bool HasPSPRoot(const QString& root) {
    return !root.isEmpty() && QFileInfo(root + kPSPRootFolder).isDir();
}

QPushButton* MakeButton(const QString& name, const QString& caption,
                        const QString& accessibleName = {}) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter pressed in a
    // field would then click one of them, possibly Delete.
    button->setAutoDefault(false);
    if (!accessibleName.isEmpty())
        button->setAccessibleName(accessibleName);
    return button;
}

QLabel* MakeLabel(const QString& name, const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

// A 50 by 37 view that starts hidden and keeps its place in the row while hidden, so the buttons
// beside it do not move when a thumbnail comes or goes. Pictures are stretched to that size
// whatever their proportions.
QLabel* MakeThumbnailView(const QString& name) {
    QLabel* view = MakeLabel(name, {});
    view->setFixedSize(50, 37);
    view->setScaledContents(true);
    QSizePolicy policy = view->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    view->setSizePolicy(policy);
    view->hide();
    return view;
}

// Without a resource form the rows get an empty icon instead of a crash on the null pointer.
QIcon RowIcon() {
    const TResourceForm* resources = ResourceForm();
    return resources ? resources->ImageList16x16.Icon(static_cast<int>(TSmallImage::VideoTask))
                     : QIcon();
}

int ReadOutputIndex() {
    const IniFile ini(GetSettingsFilePath());
    return ini.ReadInteger(kSettingsSection, kOutputIndexKey, kDefaultPSPOutputIndex);
}

// Called when the window closes, with the number the spin box shows by then, which the copier may
// have moved on since ReadOutputIndex supplied the first one.
void WriteOutputIndex(int index) {
    IniFile ini(GetSettingsFilePath());
    ini.WriteInteger(kSettingsSection, kOutputIndexKey, index);
    // A settings file that cannot be written only forgets where the numbering got to.
    static_cast<void>(ini.Flush());
}

}  // namespace

// The widgets are created without parents and get them when BuildLayout puts them into layouts.
// That call has to come before the connections, which need the lists' selection models, and the
// connections come before the first fills, so that the slots already see those changes.
TPSPVideoTransferForm::TPSPVideoTransferForm(QWidget* owner)
    : TBaseForm(owner),
      pcModel_(new TPSPFileListModel(TPSPFileListModel::TKind::Computer, RowIcon(), this)),
      pspModel_(new TPSPFileListModel(TPSPFileListModel::TKind::PSP, RowIcon(), this)),
      edtVideoFolder(new QLineEdit),
      btnBrowse(MakeButton("btnBrowse", "&Browse")),
      edtPSPOutputIndex(new QSpinBox),
      chkSaveThumbnail(new QCheckBox("Save Thumbnail")),
      imgThumbnailPC(MakeThumbnailView("imgThumbnailPC")),
      btnDeletePC(MakeButton("btnDeletePC", "Delete", "Delete from the computer")),
      btnRefreshPC(MakeButton("btnRefreshPC", "Refresh", "Refresh the computer's list")),
      btnTransferToPSP(MakeButton("btnTransferToPSP", "Transfer to P&SP")),
      lvFileListPC(new QTableView),
      cbPSPVideoFormat(new QComboBox),
      cbPSPMovieFolder(new QComboBox),
      btnDetectPSP(MakeButton("btnDetectPSP", "&Detect PSP")),
      lblDetectInfo(MakeLabel("lblDetectInfo", "PSP not detected")),
      Gauge(new QProgressBar),
      lblTotalSizeInfo(MakeLabel("lblTotalSizeInfo", kNotAvailable)),
      lblFreeSizeInfo(MakeLabel("lblFreeSizeInfo", kNotAvailable)),
      btnTransferToPC(MakeButton("btnTransferToPC", "Transfer to &PC")),
      btnRefreshPSP(MakeButton("btnRefreshPSP", "Refresh", "Refresh the PSP's list")),
      btnDeletePSP(MakeButton("btnDeletePSP", "Delete", "Delete from the PSP")),
      imgThumbnailPSP(MakeThumbnailView("imgThumbnailPSP")),
      lvFileListPSP(new QTableView),
      CopyInfoPanel(MakeLabel("CopyInfoPanel", {})),
      CopyGauge(new QProgressBar),
      btnCancelCopy(MakeButton("btnCancelCopy", "Cancel")),
      actDelete(new QAction(QStringLiteral("Delete"), this)),
      actRefresh(new QAction(QStringLiteral("Refresh"), this)),
      reader_(std::make_unique<TPSPReadWorker>()),
      copier_(std::make_unique<TPSPCopyWorker>()) {
    setObjectName(QStringLiteral("PSPVideoTransferForm"));
    setWindowTitle(QStringLiteral("Transfer Video File Into PSP"));
    BuildLayout();

    connect(btnBrowse, &QPushButton::clicked, this, &TPSPVideoTransferForm::btnBrowseClick);
    connect(edtVideoFolder, &QLineEdit::textChanged, this,
            &TPSPVideoTransferForm::edtVideoFolderChange);
    connect(btnDetectPSP, &QPushButton::clicked, this, &TPSPVideoTransferForm::btnDetectPSPClick);
    // Connected after BuildPSPHalf has filled the box, so adding the captions does not start a
    // detection of its own; the constructor runs the first one explicitly below.
    connect(cbPSPVideoFormat, &QComboBox::currentIndexChanged, this,
            &TPSPVideoTransferForm::cbPSPVideoFormatChange);
    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // SetDetected and SetNotDetected can move the selection without getting back here.
    connect(cbPSPMovieFolder, &QComboBox::activated, this,
            &TPSPVideoTransferForm::cbPSPMovieFolderChange);
    connect(btnRefreshPC, &QPushButton::clicked, this, &TPSPVideoTransferForm::FillComputerList);
    connect(btnRefreshPSP, &QPushButton::clicked, this, &TPSPVideoTransferForm::FillPSPList);
    connect(btnDeletePC, &QPushButton::clicked, this, &TPSPVideoTransferForm::btnDeletePCClick);
    connect(btnDeletePSP, &QPushButton::clicked, this, &TPSPVideoTransferForm::btnDeletePSPClick);
    connect(btnTransferToPSP, &QPushButton::clicked, this,
            &TPSPVideoTransferForm::btnTransferToPSPClick);
    connect(btnTransferToPC, &QPushButton::clicked, this,
            &TPSPVideoTransferForm::btnTransferToPCClick);
    connect(btnCancelCopy, &QPushButton::clicked, this, &TPSPVideoTransferForm::btnCancelCopyClick);
    // A view has no selection model for its list until setModel has run, and setModel installs a
    // new one, so this connection is valid only after BuildLayout.
    connect(lvFileListPC->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TPSPVideoTransferForm::lvFileListPCSelectItem);
    connect(lvFileListPSP->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TPSPVideoTransferForm::lvFileListPSPSelectItem);
    // A model reset drops the selection without a selectionChanged signal. Listening to the reset
    // as well keeps a thumbnail from outliving the row it belonged to.
    connect(pcModel_, &QAbstractItemModel::modelReset, this,
            &TPSPVideoTransferForm::lvFileListPCSelectItem);
    connect(pspModel_, &QAbstractItemModel::modelReset, this,
            &TPSPVideoTransferForm::lvFileListPSPSelectItem);

    actDelete->setObjectName(QStringLiteral("actDelete"));
    actDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    connect(actDelete, &QAction::triggered, this, &TPSPVideoTransferForm::actDeleteExecute);
    // The action appears in no menu or toolbar here; adding it to the window is what makes its
    // shortcut work.
    addAction(actDelete);
    actRefresh->setObjectName(QStringLiteral("actRefresh"));
    actRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    connect(actRefresh, &QAction::triggered, this, &TPSPVideoTransferForm::actRefreshExecute);
    addAction(actRefresh);

    // The copy thread reports through queued calls: widgets are only touched here.
    connect(copier_.get(), &TPSPCopyWorker::FileStarted, this,
            &TPSPVideoTransferForm::CopyFileStarted, Qt::QueuedConnection);
    connect(copier_.get(), &TPSPCopyWorker::Progress, this, &TPSPVideoTransferForm::CopyProgress,
            Qt::QueuedConnection);
    // The spin box follows the copier's numbering, so the next transfer starts from the number
    // reached and done() stores it.
    connect(copier_.get(), &TPSPCopyWorker::OutputIndexChanged, edtPSPOutputIndex,
            &QSpinBox::setValue, Qt::QueuedConnection);
    connect(copier_.get(), &TPSPCopyWorker::Finished, this, &TPSPVideoTransferForm::CopyFinished,
            Qt::QueuedConnection);

    // FormCreate
    edtVideoFolder->setText(WithTrailingSlash(GetSettings().OutputFolder));
    // Needs the range set in BuildComputerHalf: a new QSpinBox goes from 0 to 99 and would cut a
    // larger stored number down to 99.
    edtPSPOutputIndex->setValue(ReadOutputIndex());
    // Ends in DetectPSP and FillPSPList, so this one call fills the whole PSP side before the
    // constructor returns. The computer's list is only requested by the next call and comes later.
    BuildMovieFolderList();
    FillComputerList();
}

// Defined here because destroying the reader_ pointer requires the complete TPSPReadWorker type.
// The reader's own destructor waits for a read in progress, so closing during a long probe can
// take a moment.
TPSPVideoTransferForm::~TPSPVideoTransferForm() = default;

// The two halves are kept as separate widgets because SetCopying disables each as a whole. The
// status bar stays outside both, which leaves the Cancel button usable during a copy.
void TPSPVideoTransferForm::BuildLayout() {
    auto* halves = new QHBoxLayout;
    halves->setSpacing(kWindowMargin + kRowSpacing);
    pnlComputer = BuildComputerHalf();
    pnlPSP = BuildPSPHalf();
    halves->addWidget(pnlComputer, 1);
    halves->addWidget(pnlPSP, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kRowSpacing);
    layout->setSpacing(kRowSpacing);
    layout->addLayout(halves, 1);
    layout->addWidget(BuildStatusBar());
    setMinimumSize(700, 540);
    // Wide enough for the file names beside the computer list's three other columns.
    resize(1000, 560);
    // The Delete key acts on the list that has the focus, so in a newly opened window it means the
    // computer's list.
    lvFileListPC->setFocus();
}

// Call this after setModel: the name column's own resize mode can only be set once the header has
// that column. Whole rows are selected, which selectedRows() relies on, as it reports just the
// rows selected in every column.
void TPSPVideoTransferForm::ConfigureList(QTableView* list) {
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(true);
    list->setWordWrap(false);
    list->setTextElideMode(Qt::ElideMiddle);
    list->setCornerButtonEnabled(false);
    list->setIconSize(QSize(16, 16));
    list->verticalHeader()->hide();
    // Row height follows the font, for example 24 pixels for a font 16 pixels high, which also
    // leaves room around the 16 pixel icon.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 8);
    // The name takes what the figures beside it leave.
    QHeaderView* header = list->horizontalHeader();
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(60);
    // This sets the mode of all columns at once, so the exception for the name column must come
    // after it or it would be overwritten.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(TPSPFileListModel::MovieColumn, QHeaderView::Stretch);
    list->setMinimumHeight(160);
}

QWidget* TPSPVideoTransferForm::BuildComputerHalf() {
    auto* half = new QWidget;
    half->setObjectName(QStringLiteral("pnlComputer"));

    // The folder is changed through btnBrowseClick, which also reads the new folder. Free typing
    // would change the target of a transfer to the computer while the list still showed another
    // folder.
    edtVideoFolder->setReadOnly(true);
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(kRowSpacing);
    folderRow->addWidget(edtVideoFolder, 1);
    folderRow->addWidget(btnBrowse);

    // The range binds typed numbers and also those set by the program, from the settings or from
    // the copier, because QSpinBox moves a value outside it to the nearest end.
    edtPSPOutputIndex->setRange(kFirstPSPOutputIndex, kLastPSPOutputIndex);
    edtPSPOutputIndex->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    chkSaveThumbnail->setObjectName(QStringLiteral("chkSaveThumbnail"));
    chkSaveThumbnail->setChecked(true);
    auto* numberRow = new QHBoxLayout;
    numberRow->setSpacing(kWindowMargin);
    numberRow->addWidget(edtPSPOutputIndex);
    numberRow->addWidget(chkSaveThumbnail);
    numberRow->addStretch();

    QFormLayout* form = MakeFormLayout();
    auto* folderLabel = MakeLabel("lblVideoFolder", "Video &Folder:");
    folderLabel->setBuddy(edtVideoFolder);
    edtVideoFolder->setObjectName(QStringLiteral("edtVideoFolder"));
    form->addRow(folderLabel, folderRow);
    auto* numberLabel = MakeLabel("lblPSPOutputIndex", "Video File Number:");
    numberLabel->setBuddy(edtPSPOutputIndex);
    edtPSPOutputIndex->setObjectName(QStringLiteral("edtPSPOutputIndex"));
    form->addRow(numberLabel, numberRow);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(imgThumbnailPC);
    actions->addStretch();
    actions->addWidget(btnDeletePC);
    actions->addWidget(btnRefreshPC);
    actions->addWidget(btnTransferToPSP);

    lvFileListPC->setObjectName(QStringLiteral("lvFileListPC"));
    lvFileListPC->setAccessibleName(QStringLiteral("Videos on the computer"));
    lvFileListPC->setModel(pcModel_);
    ConfigureList(lvFileListPC);

    auto* layout = new QVBoxLayout(half);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowSpacing);
    layout->addLayout(form);
    layout->addLayout(actions);
    layout->addWidget(lvFileListPC, 1);
    return half;
}

QWidget* TPSPVideoTransferForm::BuildPSPHalf() {
    auto* half = new QWidget;
    half->setObjectName(QStringLiteral("pnlPSP"));

    cbPSPVideoFormat->addItems(PSPVideoFormatCaptions());
    cbPSPVideoFormat->setCurrentIndex(0);
    // The box takes its width from 16 characters instead of its longest entry, so a long volume
    // path does not widen this half at the other's expense. The whole path is in the tooltip.
    cbPSPMovieFolder->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbPSPMovieFolder->setMinimumContentsLength(16);
    QFormLayout* form = MakeFormLayout();
    AddFormRow(form, "lblPSPVideoFormat", "Video Format:", cbPSPVideoFormat, "cbPSPVideoFormat");
    AddFormRow(form, "lblPSPMovieFolder", "PSP M&ovie Folder:", cbPSPMovieFolder,
               "cbPSPMovieFolder");

    auto* detectRow = new QHBoxLayout;
    detectRow->setSpacing(kRowSpacing);
    detectRow->addWidget(btnDetectPSP);
    detectRow->addWidget(lblDetectInfo, 1);

    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setAccessibleName(QStringLiteral("Space used on the PSP"));
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    Gauge->setFormat(QStringLiteral("%p%"));
    auto* sizes = new QHBoxLayout;
    sizes->setSpacing(8);
    sizes->addWidget(MakeLabel("lblTotalSize", "Total Size:"));
    sizes->addWidget(lblTotalSizeInfo);
    sizes->addSpacing(kWindowMargin);
    sizes->addWidget(MakeLabel("lblFreeSize", "Free Size:"));
    sizes->addWidget(lblFreeSizeInfo);
    sizes->addStretch();

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(imgThumbnailPSP);
    actions->addStretch();
    actions->addWidget(btnTransferToPC);
    actions->addWidget(btnRefreshPSP);
    actions->addWidget(btnDeletePSP);

    lvFileListPSP->setObjectName(QStringLiteral("lvFileListPSP"));
    lvFileListPSP->setAccessibleName(QStringLiteral("Videos on the PSP"));
    lvFileListPSP->setModel(pspModel_);
    ConfigureList(lvFileListPSP);

    auto* layout = new QVBoxLayout(half);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowSpacing);
    layout->addLayout(form);
    layout->addLayout(detectRow);
    layout->addWidget(Gauge);
    layout->addLayout(sizes);
    layout->addLayout(actions);
    layout->addWidget(lvFileListPSP, 1);
    return half;
}

QWidget* TPSPVideoTransferForm::BuildStatusBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("StatusBar"));
    CopyInfoPanel->setMinimumWidth(120);
    // File names are shown as they are; with automatic detection a name that looks like markup
    // could be rendered as rich text.
    CopyInfoPanel->setTextFormat(Qt::PlainText);
    // The label's text has no say in the width, so a long target path is cut off instead of
    // pushing the window wider during a copy.
    CopyInfoPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    CopyGauge->setObjectName(QStringLiteral("CopyGauge"));
    CopyGauge->setAccessibleName(QStringLiteral("Copy progress"));
    CopyGauge->setFixedWidth(220);
    CopyGauge->hide();
    btnCancelCopy->hide();
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowSpacing);
    layout->addWidget(CopyInfoPanel, 1);
    layout->addWidget(CopyGauge);
    layout->addWidget(btnCancelCopy);
    // The Cancel button is hidden at first and would add no height. Reserving its height now keeps
    // the lists from shrinking when a copy starts.
    bar->setMinimumHeight(btnCancelCopy->sizeHint().height());
    return bar;
}

// ---- the PSP side ----

TPSPVideoFormat TPSPVideoTransferForm::ChosenFormat() const {
    // Relies on the captions standing in the order of the enum: position 1 is Avc. With no current
    // entry the index is -1 and the format falls back to Mpeg4.
    return PSPVideoFormatAt(cbPSPVideoFormat->currentIndex()).value_or(TPSPVideoFormat::Mpeg4);
}

// Empty when no entry is current, which is the state SetNotDetected leaves. The transfers check
// detected_ before they use the result as a target.
QString TPSPVideoTransferForm::MovieFolder() const {
    return cbPSPMovieFolder->currentIndex() < 0
               ? QString()
               : cbPSPMovieFolder->currentData(kFolderRole).toString();
}

// Lists every mounted volume with a root path, PSP or not, and leaves the choice to DetectPSP. The
// paths depend on the chosen format, so a change of format rebuilds all entries, and a volume
// picked by hand gives way to the first one detected.
void TPSPVideoTransferForm::BuildMovieFolderList() {
    {
        const QSignalBlocker block(cbPSPMovieFolder);
        cbPSPMovieFolder->clear();
        const QString movieFolder = PSPVideoFormatInfo(ChosenFormat()).movieFolder;
        // Volumes mounted since the window opened count too.
        for (const MountedVolume& volume : GetDesktop().MountedVolumes()) {
            const QString root = WithTrailingSlash(volume.rootPath);
            if (root.isEmpty())
                continue;
            const QString folder = root + movieFolder;
            const QString name = volume.displayName.isEmpty() ? root : volume.displayName;
            // A volume named "PSP" mounted at "/media/psp" reads "PSP", a dash and the folder. If
            // its display name is just "/media/psp", adding the slash makes it equal to the root
            // and the folder is shown alone, without the path twice.
            const QString text = WithTrailingSlash(name) == root
                                     ? folder
                                     : QStringLiteral("%1 \u2014 %2").arg(name, folder);
            cbPSPMovieFolder->addItem(text);
            const int entry = cbPSPMovieFolder->count() - 1;
            cbPSPMovieFolder->setItemData(entry, root, kRootRole);
            cbPSPMovieFolder->setItemData(entry, folder, kFolderRole);
            cbPSPMovieFolder->setItemData(entry, folder, Qt::ToolTipRole);
        }
    }
    DetectPSP();
}

// The first volume with the marker folder wins; with two PSPs connected the other can still be
// picked from the box. The list is filled in both outcomes, so the rows of a memory stick that has
// been removed disappear.
void TPSPVideoTransferForm::DetectPSP() {
    for (int entry = 0; entry < cbPSPMovieFolder->count(); ++entry) {
        if (HasPSPRoot(cbPSPMovieFolder->itemData(entry, kRootRole).toString())) {
            SetDetected(entry);
            FillPSPList();
            return;
        }
    }
    SetNotDetected();
    FillPSPList();
}

// The current entry, pspRoot_ and detected_ have to change together, here and in SetNotDetected,
// because the list, the free space and the transfers each read a different one of them. The caller
// must have checked the entry's root and must call FillPSPList afterwards.
void TPSPVideoTransferForm::SetDetected(int entry) {
    const QSignalBlocker block(cbPSPMovieFolder);
    cbPSPMovieFolder->setCurrentIndex(entry);
    pspRoot_ = cbPSPMovieFolder->itemData(entry, kRootRole).toString();
    lblDetectInfo->setText(QStringLiteral("PSP detected"));
    detected_ = true;
}

// Clearing the entry makes MovieFolder() empty, and clearing pspRoot_ makes ShowDriveSpace show
// "n/a" instead of the figures of the last volume.
void TPSPVideoTransferForm::SetNotDetected() {
    const QSignalBlocker block(cbPSPMovieFolder);
    cbPSPMovieFolder->setCurrentIndex(-1);
    pspRoot_.clear();
    lblDetectInfo->setText(QStringLiteral("PSP not detected"));
    detected_ = false;
}

// Expects pspRoot_ to be settled. A volume that is known but can no longer be read shows 0 MB,
// while no volume at all shows "n/a".
void TPSPVideoTransferForm::ShowDriveSpace() {
    if (pspRoot_.isEmpty()) {
        lblTotalSizeInfo->setText(kNotAvailable);
        lblFreeSizeInfo->setText(kNotAvailable);
        Gauge->setRange(0, 100);
        Gauge->setValue(0);
        return;
    }
    const QStorageInfo volume(pspRoot_);
    // Whole megabytes, rounded down: 1,572,864 bytes count as 1 MB.
    const qint64 freeMB = volume.isValid() ? volume.bytesAvailable() / 1024 / 1024 : 0;
    const qint64 totalMB = volume.isValid() ? volume.bytesTotal() / 1024 / 1024 : 0;
    lblFreeSizeInfo->setText(QStringLiteral("%1 MB").arg(freeMB));
    lblTotalSizeInfo->setText(QStringLiteral("%1 MB").arg(totalMB));
    // A bar of 0 to 0 would show "busy" instead of empty.
    const int maximum = static_cast<int>(std::clamp<qint64>(totalMB, 1, INT_MAX));
    // The range goes first because QProgressBar ignores a value outside its current range. With
    // 2000 MB in total and 500 MB free the range is 0 to 2000 and the value 1500, shown as 75%.
    Gauge->setRange(0, maximum);
    Gauge->setValue(static_cast<int>(std::clamp<qint64>(totalMB - freeMB, 0, maximum)));
}

void TPSPVideoTransferForm::btnDetectPSPClick() {
    BuildMovieFolderList();
}

void TPSPVideoTransferForm::cbPSPVideoFormatChange(int) {
    BuildMovieFolderList();
}

// Checks the volume again at the moment of choice, since it may have been unplugged after the list
// was built. Choosing one without the marker folder empties the box and the PSP list instead of
// keeping the entry selected.
void TPSPVideoTransferForm::cbPSPMovieFolderChange(int index) {
    if (index < 0 || cbPSPMovieFolder->itemText(index).isEmpty())
        return;
    if (HasPSPRoot(cbPSPMovieFolder->itemData(index, kRootRole).toString()))
        SetDetected(index);
    else
        SetNotDetected();
    FillPSPList();
}

// Reads the folder on the window's thread, with the busy cursor lasting until the method returns.
// It works from detected_ and the current entry, so both must be up to date before the call.
void TPSPVideoTransferForm::FillPSPList() {
    const MyCursor busy;
    cbPSPMovieFolder->setToolTip(MovieFolder());
    pspModel_->SetRecords(
        detected_ ? ListVideoFiles(MovieFolder(), PSPVideoFormatInfo(ChosenFormat()).listPattern)
                  : std::vector<TPSPFileRecord>{});
    ShowDriveSpace();
}

// ---- the computer side ----

bool TPSPVideoTransferForm::ComputerListPending() const {
    return reader_->ListPending();
}

// Starts the read and returns; the old rows stay until the callback replaces them. If a read is
// still pending, emplace replaces its cursor, and because the reader drops the superseded result,
// the cursor is reset just once, when the latest list arrives.
void TPSPVideoTransferForm::FillComputerList() {
    busy_.emplace(CursorKind::AppStarting);
    reader_->ListPlayableVideos(WithTrailingSlash(edtVideoFolder->text()),
                                [this](std::vector<TPSPFileRecord> records) {
                                    busy_.reset();
                                    pcModel_->SetRecords(std::move(records));
                                    // Comes after SetRecords, so a listener finds the new rows in
                                    // the model and the busy cursor already gone.
                                    emit ComputerListFilled();
                                });
}

// The tooltip shows a path too long for the field. Reading the folder is left to the code that
// changes it.
void TPSPVideoTransferForm::edtVideoFolderChange(const QString& text) {
    edtVideoFolder->setToolTip(text);
}

void TPSPVideoTransferForm::btnBrowseClick() {
    const QString folder =
        GetDesktop().ChooseFolder(QStringLiteral("Select Video Folder"), edtVideoFolder->text());
    // An empty answer leaves the folder and its list as they were. Picking the same folder again
    // still reads it anew.
    if (folder.isEmpty())
        return;
    edtVideoFolder->setText(WithTrailingSlash(folder));
    FillComputerList();
}

// ---- selections and thumbnails ----

void TPSPVideoTransferForm::lvFileListPCSelectItem() {
    // A thumbnail is shown for exactly one selected row. In the other cases the pending request is
    // cancelled too, or a picture decoded late would appear beside a selection it does not belong
    // to.
    const QModelIndexList rows = lvFileListPC->selectionModel()->selectedRows();
    if (rows.size() != 1) {
        reader_->CancelThumbnail();
        imgThumbnailPC->hide();
        return;
    }
    const QString path = pcModel_->Records()[static_cast<size_t>(rows.first().row())].path;
    // The video is decoded on the reader's thread and the previous picture stays up meanwhile.
    // Quick moves through the list are harmless: each request supersedes the one before, so the
    // last row's picture is the one shown.
    reader_->MakeThumbnail(path, [this](QImage thumbnail) {
        if (thumbnail.isNull()) {
            imgThumbnailPC->hide();
            return;
        }
        imgThumbnailPC->setPixmap(QPixmap::fromImage(thumbnail));
        imgThumbnailPC->show();
    });
}

void TPSPVideoTransferForm::lvFileListPSPSelectItem() {
    const QModelIndexList rows = lvFileListPSP->selectionModel()->selectedRows();
    // Hidden first, so each early return below leaves no picture of another video. Unlike on the
    // computer's side, nothing is decoded from the video: the small thumbnail file that goes with
    // it is read directly.
    imgThumbnailPSP->hide();
    if (rows.size() != 1)
        return;
    const QString thumbnail =
        ThumbnailPathOf(pspModel_->Records()[static_cast<size_t>(rows.first().row())].path);
    if (!IsRegularFile(thumbnail))
        return;
    QImageReader reader(thumbnail, "jpeg");
    const QImage picture = reader.read();
    if (picture.isNull())
        return;
    imgThumbnailPSP->setPixmap(QPixmap::fromImage(picture));
    imgThumbnailPSP->show();
}

// ---- delete and refresh ----

QStringList TPSPVideoTransferForm::SelectedPaths(QTableView* list, const TPSPFileListModel* model,
                                                 qint64* totalKB) const {
    // The selection model gives no promise of list order, so the rows are sorted: clicking row 4
    // and then row 1 yields 1, 4. The copier thus receives its sources in the order shown on
    // screen. The total is the sum of the records' sizes and is skipped for a null totalKB.
    QModelIndexList rows = list->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList paths;
    qint64 total = 0;
    for (const QModelIndex& row : rows) {
        const TPSPFileRecord& record = model->Records()[static_cast<size_t>(row.row())];
        paths.append(record.path);
        total += record.sizeKB;
    }
    if (totalKB)
        *totalKB = total;
    return paths;
}

void TPSPVideoTransferForm::DeleteSelected(QTableView* list, TPSPFileListModel* model) {
    // Taken before the question is asked. A computer list that arrives while the box is open may
    // change the rows, but not the files the answer applies to.
    const QStringList paths = SelectedPaths(list, model);
    if (paths.isEmpty())
        return;
    if (ShowMessageBox(QStringLiteral("Selected video will delete, Are you sure?"),
                       QStringLiteral("Delete"), mb::YesNo | mb::IconInformation) != mb::IdYes)
        return;
    QStringList kept;
    for (const QString& path : paths) {
        // A failed removal counts only if the file is still there; one that had already
        // disappeared is treated as deleted.
        if (!QFile::remove(path) && QFileInfo::exists(path)) {
            kept.append(QFileInfo(path).fileName());
            // The video stays, so its thumbnail stays with it.
            continue;
        }
        const QString thumbnail = ThumbnailPathOf(path);
        // The same rule as for the video: no thumbnail, or one that vanished in the meantime, is
        // no failure. One that remains is reported under its own name, although its video is gone.
        if (QFileInfo::exists(thumbnail) && !QFile::remove(thumbnail) &&
            QFileInfo::exists(thumbnail))
            kept.append(QFileInfo(thumbnail).fileName());
    }
    CopyInfoPanel->setText(
        kept.isEmpty() ? QString() : QStringLiteral("Could not delete %1").arg(kept.join(", ")));
    // Reading the folder again, rather than removing rows, keeps the files that could not be
    // deleted in the list.
    if (model == pcModel_)
        FillComputerList();
    else
        FillPSPList();
}

void TPSPVideoTransferForm::btnDeletePCClick() {
    DeleteSelected(lvFileListPC, pcModel_);
}

void TPSPVideoTransferForm::btnDeletePSPClick() {
    DeleteSelected(lvFileListPSP, pspModel_);
}

// The shortcut belongs to the window, which stays enabled during a copy, so copying_ has to be
// checked here even though the buttons are disabled. With the focus outside both lists the key
// does nothing.
void TPSPVideoTransferForm::actDeleteExecute() {
    if (copying_)
        return;
    if (lvFileListPSP->hasFocus())
        btnDeletePSPClick();
    else if (lvFileListPC->hasFocus())
        btnDeletePCClick();
}

void TPSPVideoTransferForm::actRefreshExecute() {
    if (copying_)
        return;
    FillComputerList();
    FillPSPList();
}

// ---- copying ----

void TPSPVideoTransferForm::btnTransferToPSPClick() {
    if (!detected_ || copying_)
        return;
    qint64 totalKB = 0;
    const QStringList sources = SelectedPaths(lvFileListPC, pcModel_, &totalKB);
    if (sources.isEmpty())
        return;
    // Updates the displayed figures, so that a refusal below agrees with the free size the user
    // sees.
    ShowDriveSpace();
    const QStorageInfo volume(pspRoot_);
    const qint64 freeMB = volume.isValid() ? volume.bytesAvailable() / 1024 / 1024 : 0;
    // For a selection of 716,800 KB, which is 700 MB, 702 MB free is enough (700 is not less than
    // 700) and 701 MB is not. A selection's fraction of a megabyte is dropped, and the reserve
    // more than covers it. If the volume cannot be read, freeMB is 0 and the left side -2, so the
    // copy is refused.
    if (freeMB - kReservedMB < totalKB / 1024) {
        ShowMessageBox(QStringLiteral("Not enough disk space"), ProductInfo().ApplicationName,
                       mb::Ok | mb::IconInformation);
        return;
    }
    TCopyRequest request;
    request.direction = TTransferDirection::ToPSP;
    request.sources = sources;
    request.targetFolder = MovieFolder();
    request.format = ChosenFormat();
    request.outputIndex = edtPSPOutputIndex->value();
    request.saveThumbnails = chkSaveThumbnail->isChecked();
    StartCopy(request, totalKB);
}

void TPSPVideoTransferForm::btnTransferToPCClick() {
    if (!detected_ || copying_)
        return;
    // In this direction the total serves only the progress display.
    qint64 totalKB = 0;
    const QStringList sources = SelectedPaths(lvFileListPSP, pspModel_, &totalKB);
    if (sources.isEmpty())
        return;
    TCopyRequest request;
    request.direction = TTransferDirection::ToPC;
    request.sources = sources;
    request.targetFolder = WithTrailingSlash(edtVideoFolder->text());
    request.saveThumbnails = false;
    StartCopy(request, totalKB);
}

// If the copier does not start, nothing in the window has changed. The fields set afterwards are
// still in time for its signals, which are queued and cannot be delivered before control returns
// to the event loop.
void TPSPVideoTransferForm::StartCopy(const TCopyRequest& request, qint64 totalKB) {
    if (!copier_->Start(request))
        return;
    direction_ = request.direction;
    copyTotalKB_ = totalKB;
    // At least 1, because a range of 0 to 0 shows a busy bar, and at most INT_MAX, because the bar
    // counts in int; in KB that is about 2 TB.
    CopyGauge->setRange(0, static_cast<int>(std::clamp<qint64>(totalKB, 1, INT_MAX)));
    CopyGauge->setValue(0);
    CopyGauge->setFormat(QStringLiteral("0 KB / %1 KB").arg(totalKB));
    SetCopying(true);
}

// The one place that switches between copying and idle. Enabling Cancel here also undoes the
// disabling done by btnCancelCopyClick in an earlier copy.
void TPSPVideoTransferForm::SetCopying(bool copying) {
    copying_ = copying;
    pnlComputer->setEnabled(!copying);
    pnlPSP->setEnabled(!copying);
    CopyGauge->setVisible(copying);
    btnCancelCopy->setVisible(copying);
    btnCancelCopy->setEnabled(copying);
    // Disabling the halves takes the focus from whatever had it. Cancel can receive it only now
    // that it is visible and enabled.
    if (copying)
        btnCancelCopy->setFocus();
}

void TPSPVideoTransferForm::CopyFileStarted(const QString& sourceName, const QString& targetPath) {
    const QString side =
        direction_ == TTransferDirection::ToPSP ? QStringLiteral("PSP") : QStringLiteral("PC");
    CopyInfoPanel->setText(
        QStringLiteral("Transfering %1 to %2(%3)").arg(sourceName, side, targetPath));
}

void TPSPVideoTransferForm::CopyProgress(qint64 doneKB) {
    // The total was summed from the list's records, so the amount copied can exceed it, for
    // instance when a file has grown since. The bar would ignore a value beyond its maximum;
    // clamped, it stays full. The text shows the amount unclamped.
    CopyGauge->setValue(static_cast<int>(std::clamp<qint64>(doneKB, 0, CopyGauge->maximum())));
    CopyGauge->setFormat(QStringLiteral("%1 KB / %2 KB").arg(doneKB).arg(copyTotalKB_));
}

// Only asks the copier to stop. copying_ stays set and the halves stay disabled until CopyFinished
// arrives.
void TPSPVideoTransferForm::btnCancelCopyClick() {
    copier_->Cancel();
    btnCancelCopy->setEnabled(false);  // taken; the block in hand still finishes
}

// Handles every end of a transfer. The message is set first, then the window is unlocked, and the
// receiving list is read last, whatever the outcome, since files copied before a cancel or failure
// may be in it.
void TPSPVideoTransferForm::CopyFinished(TPSPCopyWorker::TOutcome outcome, const QString& fileName,
                                         const QString& reason) {
    switch (outcome) {
        case TPSPCopyWorker::TOutcome::Completed:
            CopyInfoPanel->setText(QStringLiteral("Transfer completed!"));
            break;
        case TPSPCopyWorker::TOutcome::Cancelled:
            CopyInfoPanel->setText(
                QStringLiteral("Transfer cancelled: the copy of %1 was deleted.").arg(fileName));
            break;
        case TPSPCopyWorker::TOutcome::Failed:
            // Both texts go in with a single arg call, so a percent sign and digit inside the file
            // name are not taken for the place of the reason.
            CopyInfoPanel->setText(
                QStringLiteral("Transfer of %1 failed (%2); its partial copy was deleted.")
                    .arg(fileName, reason));
            break;
        case TPSPCopyWorker::TOutcome::NumbersExhausted:
            // The name goes in last; inserted earlier, a name containing "%1" would itself be
            // filled in by the next arg call.
            CopyInfoPanel->setText(
                QStringLiteral("Every video file number up to %1 is taken; %2 was not copied.")
                    .arg(kLastPSPOutputIndex)
                    .arg(fileName));
            break;
    }
    // Must come before setFocus, because a list inside a disabled half cannot take the focus. The
    // focus returns to the list the files came from, with its selection still in place.
    SetCopying(false);
    (direction_ == TTransferDirection::ToPSP ? lvFileListPC : lvFileListPSP)->setFocus();
    if (outcome == TPSPCopyWorker::TOutcome::NumbersExhausted)
        ShowMessageBox(QStringLiteral("Every video file number up to %1 is taken on the PSP. "
                                      "Delete videos from the PSP to make room for new ones.")
                           .arg(kLastPSPOutputIndex),
                       ProductInfo().ApplicationName, mb::Ok | mb::IconInformation);
    if (direction_ == TTransferDirection::ToPSP)
        FillPSPList();
    else
        FillComputerList();
}

// ---- closing ----

void TPSPVideoTransferForm::reject() {
    // Escape and the window's close button both end up here in a dialog, so neither can close the
    // window during a copy; the way out is Cancel first.
    if (copying_)
        return;
    TBaseForm::reject();
}

// Repeats the check for callers that do not come through reject(). The number is stored here
// whatever the result, so dismissing the window keeps it just as accepting would.
void TPSPVideoTransferForm::done(int result) {
    if (copying_)
        return;
    WriteOutputIndex(edtPSPOutputIndex->value());
    TBaseForm::done(result);
}

// The form lives on the stack, so its models, reader and copier are destroyed as soon as ShowModal
// returns.
void ShowPSPVideoTransferForm(QWidget* owner) {
    TPSPVideoTransferForm form(owner);
    ShowModal(form);
}

}  // namespace reelcast

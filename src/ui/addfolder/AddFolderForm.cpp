/*
 * Lets the user choose a folder in a filtered tree and runs one background search in it. The place
 * list narrows the tree through places_, and the tree's current folder decides whether the button
 * is usable. StartSearch creates the worker, whose queued signals fill found_ and the labels on
 * the window's thread; its finished signal leads to SearchEnded, which accepts the dialog. thread_
 * is never reset, so a form searches at most once, and stopped_ and closing_ tell a requested stop
 * from a window that is already going away.
 */
#include "ui/addfolder/AddFolderForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/Desktop.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "ui/addfolder/PlaceFilter.h"
#include "ui/addfolder/SearchFileThread.h"
#include "ui/addfolder/SearchFileTypes.h"
#include "ui/base/DialogLayout.h"
#include "ui/base/ElidedLabel.h"

namespace reelcast {

namespace {

const QString kSection = QStringLiteral("LastSettings");
const QString kIncludedSubdir = QStringLiteral("IncludedSubdir");
const QString kAddFolderCaption = QStringLiteral("&Add Folder");

// Any number other than 0 counts as checked.
bool ReadIncludedSubdir() {
    return IniFile(GetSettingsFilePath()).ReadInteger(kSection, kIncludedSubdir, 0) != 0;
}

void WriteIncludedSubdir(bool included) {
    IniFile ini(GetSettingsFilePath());
    ini.WriteInteger(kSection, kIncludedSubdir, included ? 1 : 0);
    // A settings file that cannot be written only forgets the choice.
    static_cast<void>(ini.Flush());
}

}  // namespace

TAddFolderForm::TAddFolderForm(QWidget* owner)
    : TBaseForm(owner),
      folders_(new QFileSystemModel(this)),
      places_(new TPlaceFilter(folders_, this)),
      cbLookIn(new QComboBox),
      DirTreeView(new QTreeView),
      chkIncludedSubdir(new QCheckBox(QStringLiteral("Include &Subdirectories"))),
      cbFileType(new QComboBox),
      btnAddFolder(new QPushButton(kAddFolderCaption)),
      lblFoundFilesCount(new QLabel(QStringLiteral("0"))),
      lblCurrentFolder(new TElidedLabel) {
    setObjectName(QStringLiteral("AddFolderForm"));
    setWindowTitle(QStringLiteral("Add Folder"));

    auto* title = new QLabel(QStringLiteral("  Select Folder"));
    title->setObjectName(QStringLiteral("lblSelectFolder"));
    auto* lookIn = new QLabel(QStringLiteral("&Look in:"));
    lookIn->setObjectName(QStringLiteral("lblLookIn"));
    lookIn->setBuddy(cbLookIn);
    cbLookIn->setObjectName(QStringLiteral("cbLookIn"));
    cbLookIn->setAccessibleName(QStringLiteral("Look in"));

    // Without QDir::Files the model lists folders alone, and without QDir::Hidden it leaves out
    // hidden ones.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setReadOnly(true);
    // QFileSystemModel reads nothing from the disk until it has a root path.
    folders_->setRootPath(QDir::rootPath());
    DirTreeView->setObjectName(QStringLiteral("DirTreeView"));
    DirTreeView->setAccessibleName(QStringLiteral("Folders"));
    DirTreeView->setModel(places_);
    DirTreeView->setHeaderHidden(true);
    for (int column = 1; column < folders_->columnCount(); ++column)
        DirTreeView->hideColumn(column);
    DirTreeView->setMinimumSize(380, 300);
    // Has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(DirTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TAddFolderForm::DirTreeViewChange);
    // Folders are listed in the background: keep the chosen one in view as they arrive.
    connect(folders_, &QFileSystemModel::directoryLoaded, this, [this] {
        DirTreeView->scrollTo(DirTreeView->currentIndex(), QAbstractItemView::PositionAtCenter);
    });

    chkIncludedSubdir->setObjectName(QStringLiteral("chkIncludedSubdir"));
    chkIncludedSubdir->setChecked(ReadIncludedSubdir());

    cbFileType->setObjectName(QStringLiteral("cbFileType"));
    // Entries keep the order of SearchFileTypes(), because StartSearch uses the combo box index to
    // look up the patterns.
    for (const TSearchFileType& type : SearchFileTypes())
        cbFileType->addItem(type.Caption);
    cbFileType->setCurrentIndex(0);

    btnAddFolder->setObjectName(QStringLiteral("btnAddFolder"));
    btnAddFolder->setDefault(true);
    btnAddFolder->setEnabled(false);
    connect(btnAddFolder, &QPushButton::clicked, this, &TAddFolderForm::btnAddFolderClick);

    lblFoundFilesCount->setObjectName(QStringLiteral("lblFoundFilesCount"));
    lblCurrentFolder->setObjectName(QStringLiteral("lblCurrentFolder"));

    auto* InfoPanel = new QWidget;
    InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    QFormLayout* info = MakeFormLayout();
    info->setContentsMargins(0, 0, 0, 0);
    auto* typeRow = new QHBoxLayout;
    typeRow->setSpacing(kRowSpacing);
    typeRow->addWidget(cbFileType, 1);
    typeRow->addWidget(btnAddFolder);
    auto* typeLabel = new QLabel(QStringLiteral("File Type"));
    typeLabel->setObjectName(QStringLiteral("lblFileType"));
    typeLabel->setBuddy(cbFileType);
    info->addRow(typeLabel, typeRow);
    auto* foundLabel = new QLabel(QStringLiteral("Found Files:"));
    foundLabel->setObjectName(QStringLiteral("lblFoundFiles"));
    info->addRow(foundLabel, lblFoundFilesCount);
    auto* folderLabel = new QLabel(QStringLiteral("Searching Folder:"));
    folderLabel->setObjectName(QStringLiteral("lblSearchingFolder"));
    info->addRow(folderLabel, lblCurrentFolder);
    InfoPanel->setLayout(info);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    layout->setSpacing(kRowSpacing);
    auto* places = new QHBoxLayout;
    places->setSpacing(kRowSpacing);
    places->addWidget(title);
    places->addStretch();
    places->addWidget(lookIn);
    places->addWidget(cbLookIn);
    layout->addLayout(places);
    layout->addWidget(DirTreeView, 1);
    layout->addWidget(chkIncludedSubdir);
    layout->addWidget(InfoPanel);
    // Ties the window to its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Filled before the signal is connected: adding the first entry to an empty combo box makes it
    // current, which would otherwise run cbLookInChange on a half-filled list. SelectFolder below
    // then shows the first place.
    FillPlaces();
    connect(cbLookIn, &QComboBox::currentIndexChanged, this, &TAddFolderForm::cbLookInChange);
    // A home that is no folder leaves the tree at its places.
    static_cast<void>(SelectFolder(QDir::homePath()));
}

// The first two entries have fixed positions, and SelectFolder relies on index 1 being the whole
// computer. Volumes that are the root, the home folder or inside it are skipped, as are those that
// are not folders. With home "/home/u", a volume at "/home/u/disk" is left out and one at
// "/media/usb" is listed.
void TAddFolderForm::FillPlaces() {
    const QString home = QDir::cleanPath(QDir::homePath());
    cbLookIn->addItem(QStringLiteral("Home Folder"), home);
    cbLookIn->addItem(QStringLiteral("Computer"), QDir::rootPath());
    for (const MountedVolume& volume : GetDesktop().MountedVolumes()) {
        const QString root = QDir::cleanPath(volume.rootPath);
        if (root == QDir::rootPath() || root == home || root.startsWith(home + u'/') ||
            !QFileInfo(root).isDir())
            continue;
        cbLookIn->addItem(volume.displayName.isEmpty() ? root : volume.displayName, root);
    }
}

void TAddFolderForm::cbLookInChange(int index) {
    const QString root = cbLookIn->itemData(index).toString();
    // The whole computer shows its root folder; any other place shows only itself at the top.
    const bool whole = root == QDir::rootPath();
    // The filter has to change before IndexOf, since a folder it hides has no index in the proxy.
    places_->SetPlace(whole ? QString() : root);
    const QModelIndex place = places_->IndexOf(root);
    // A single place is shown by rooting the view at its parent, where the filter has removed the
    // siblings: for "/media/usb" the view is rooted at "/media" and "usb" is the one row at the
    // top.
    DirTreeView->setRootIndex(whole ? QModelIndex() : place.parent());
    DirTreeView->expand(place);
    if (!SelectedFolder().startsWith(root))
        DirTreeView->setCurrentIndex(place);
}

// closing_ is set first because JoinSearch may deliver the finished signal, and SearchEnded must
// not close a dialog that is being destroyed. Joining here, while the members still exist, lets
// the last reports reach found_ and the labels. The checkbox is saved whether the dialog was
// accepted or cancelled.
TAddFolderForm::~TAddFolderForm() {
    closing_ = true;
    WriteIncludedSubdir(chkIncludedSubdir->isChecked());
    JoinSearch();
}

// thread_ stays set after the search, so the pointer alone does not mean that a worker is running.
bool TAddFolderForm::Searching() const {
    return thread_ && !stopped_ && !thread_->isFinished();
}

bool TAddFolderForm::SelectFolder(const QString& path) {
    if (!folders_->index(path).isValid())
        return false;
    // The place the folder lies in: the deepest one that holds it.
    const QString clean = QDir::cleanPath(path);
    // Index 1, the whole computer, is the fallback. Roots that hold the same path are prefixes of
    // one another, so the longest is the deepest: for "/media/usb/clips", "/media/usb" with 10
    // characters beats "/" with 1.
    int place = 1, depth = -1;
    for (int i = 0; i < cbLookIn->count(); ++i) {
        const QString root = cbLookIn->itemData(i).toString();
        // The added slash keeps "/media/usb2" out of "/media/usb".
        const bool holds =
            clean == root || clean.startsWith(root.endsWith(u'/') ? root : root + u'/');
        if (holds && root.size() > depth) {
            place = i;
            depth = static_cast<int>(root.size());
        }
    }
    // The combo box signals only a real change, so when the place is already current its handler
    // is called directly.
    if (cbLookIn->currentIndex() != place)
        cbLookIn->setCurrentIndex(place);
    else
        cbLookInChange(place);
    // Looked up only now, because the place chosen above decides which folders the proxy shows.
    const QModelIndex index = places_->IndexOf(path);
    if (!index.isValid())
        return false;
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
        DirTreeView->expand(above);
    DirTreeView->setCurrentIndex(index);
    DirTreeView->scrollTo(index, QAbstractItemView::PositionAtCenter);
    return true;
}

QString TAddFolderForm::SelectedFolder() const {
    return places_->FilePath(DirTreeView->currentIndex());
}

// Once a search has begun, a change of selection cannot enable the button again after StopSearch
// has disabled it. The disk is asked too, as a listed folder may have vanished.
void TAddFolderForm::DirTreeViewChange() {
    const QString path = SelectedFolder();
    btnAddFolder->setEnabled(!thread_ && !path.isEmpty() && QFileInfo(path).isDir());
}

void TAddFolderForm::btnAddFolderClick() {
    if (thread_)
        StopSearch();
    else
        StartSearch();
}

void TAddFolderForm::StartSearch() {
    const QString folder = SelectedFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    // A combo box without a selection reports -1, which becomes the first type.
    const int type = std::max(0, cbFileType->currentIndex());
    found_.clear();
    // The worker refers to limits_, which is declared before thread_ and therefore destroyed after
    // it.
    thread_ = std::make_unique<TSearchFileThread>(SearchFileTypes()[type].Patterns, folder, limits_,
                                                  chkIncludedSubdir->isChecked());
    // Connected before start() so that no early report is lost. With this form as receiver, the
    // slots run on its thread and found_ needs no lock.
    connect(thread_.get(), &TSearchFileThread::FolderEntered, this,
            [this](const QString& path) { lblCurrentFolder->SetFullText(path); });
    connect(thread_.get(), &TSearchFileThread::PathFound, this, &TAddFolderForm::PathFound);
    connect(thread_.get(), &QThread::finished, this, &TAddFolderForm::SearchEnded);
    searchStarted_ = true;
    btnAddFolder->setText(QStringLiteral("Stop"));
    DirTreeView->setEnabled(false);
    chkIncludedSubdir->setEnabled(false);
    cbFileType->setEnabled(false);
    thread_->start();
}

// Only asks the worker to end and returns at once; the dialog closes later, through finished and
// SearchEnded. Further calls do nothing.
void TAddFolderForm::StopSearch() {
    if (!thread_ || stopped_)
        return;
    stopped_ = true;
    thread_->Stop();
    btnAddFolder->setEnabled(false);
}

void TAddFolderForm::JoinSearch() {
    if (!thread_)
        return;
    // Stop comes first, or wait() would block the window until the whole search was done.
    thread_->Stop();
    thread_->wait();
    // Reports the worker queued before it ended are still to come: take them now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

// Joins again because finished is emitted just before the thread has really ended. When JoinSearch
// itself delivered the signal, this nested wait returns at once. A stopped search is accepted like
// a complete one.
void TAddFolderForm::SearchEnded() {
    JoinSearch();
    if (!closing_ && isVisible())
        QDialog::done(QDialog::Accepted);
}

void TAddFolderForm::PathFound(const QString& path) {
    found_.append(path);
    lblFoundFilesCount->setNum(static_cast<int>(found_.size()));
}

// While closing_ is set, a finished signal delivered by JoinSearch cannot accept the dialog. The
// result is Rejected even when found_ holds files, so the owner has to look at FoundPaths() as
// well.
void TAddFolderForm::reject() {
    closing_ = true;
    JoinSearch();
    closing_ = false;
    QDialog::reject();
}

void TAddFolderForm::keyPressEvent(QKeyEvent* event) {
    // The first Escape is consumed here, since QDialog would otherwise reject at once. After it
    // Searching() is false, so a second Escape goes to the base class.
    if (event->key() == Qt::Key_Escape && Searching()) {
        StopSearch();  // the dialog closes once the worker has ended
        event->accept();
        return;
    }
    TBaseForm::keyPressEvent(event);
}

}  // namespace reelcast

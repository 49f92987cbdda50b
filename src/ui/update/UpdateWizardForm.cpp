/*
 * Runs the update dialog as a small state machine that the buttons, the close request and a worker
 * thread all feed. An offer leads either to the download page or to a worker whose progress
 * arrives as queued signals. The worker's end and a possibly open cancel question meet in
 * FinishUpdate, which takes the result once and then discards it, reports a failure or asks to
 * restart. Files are replaced only after that last question is answered with Yes, and the
 * installed update is then held for the caller to collect.
 */
#include "ui/update/UpdateWizardForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

#include "core/Desktop.h"
#include "core/ProductInfo.h"
#include "core/ShellHelpers.h"
#include "ui/base/DialogLayout.h"
#include "ui/base/ElidedLabel.h"
#include "ui/base/Messages.h"
#include "update/UpdateLog.h"
#include "update/Updater.h"

namespace reelcast {

namespace {

// The label starts without a parent and gets the dialog as its owner when the layouts are
// installed. Plain text keeps markup in a string from being interpreted.
QLabel* MakeLabel(const QString& name, const QString& text = {}) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The download page is handed to the desktop only as a web address.
bool IsWebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QStringLiteral("https") || scheme == QStringLiteral("http"));
}

QString Caption() {
    return ProductInfo().ApplicationName;
}

}  // namespace

QString VersionWithBuild(const QString& version, const QString& build) {
    return version + QStringLiteral("(Build: ") + build + u')';
}

int ProgressPercent(qint64 position, qint64 size) {
    if (size <= 0)
        return 0;
    // A position outside the range is clamped first, so the gauge stays within 0 to 100. Division
    // rounds down: 999 of 1000 gives 99, and 100 appears only when position reaches size.
    position = std::clamp<qint64>(position, 0, size);
    // Sizes stay below 2^62 / 100 (packages are at most 4 GiB), so this cannot overflow.
    return static_cast<int>(position * 100 / size);
}

// Builds the dialog in the Offering state. The offer is moved into its member first, and the texts
// and the button's role below are read from there, since the parameter is empty by then.
TUpdateWizardForm::TUpdateWizardForm(QWidget* owner, TUpdateOffer offer)
    : TBaseForm(owner),
      offer_(std::move(offer)),
      lblInfo(MakeLabel(QStringLiteral("lblInfo"))),
      lblCurrentVersionValue(new TElidedLabel),
      lblLastestVersionValue(new TElidedLabel),
      memWhatNew(new QPlainTextEdit),
      lblProgressText(
          MakeLabel(QStringLiteral("lblProgressText"), QStringLiteral("Current File Progress:"))),
      lblSize(MakeLabel(QStringLiteral("lblSize"))),
      TotalGauge(new QProgressBar),
      btnLater(nullptr),
      btnUpdate(nullptr) {
    const QString name = ProductInfo().ApplicationName;
    setObjectName(QStringLiteral("UpdateWizardForm"));
    setWindowTitle(name + QStringLiteral(" Update Wizard"));

    lblInfo->setProperty("skin", QStringLiteral("Heading"));
    lblInfo->setWordWrap(true);
    if (offer_.ProgramFolderWritable)
        lblInfo->setText(
            QStringLiteral("New version of %1 is available!\nWould you like to update now?")
                .arg(name));
    else
        lblInfo->setText(QStringLiteral("New version of %1 is available!\nThis installation "
                                        "cannot update itself; would you like to open the "
                                        "download page?")
                             .arg(name));

    auto* versions = new QGridLayout;
    versions->setHorizontalSpacing(12);
    versions->setVerticalSpacing(6);
    const struct {
        const char* captionName;
        const char* caption;
        TElidedLabel* value;
        const char* valueName;
        QString text;
    } rows[] = {
        {"lblCurrentVersion", "Current Version:", lblCurrentVersionValue, "lblCurrentVersionValue",
         VersionWithBuild(offer_.Settings.RunningVersion, offer_.Settings.RunningBuild)},
        {"lblLastestVersion", "Lastest Version:", lblLastestVersionValue, "lblLastestVersionValue",
         VersionWithBuild(offer_.Control.Version, offer_.Control.Build)},
    };
    // Captions and values share a row index so the grid keeps them aligned; column 1 takes the
    // spare width, which gives the eliding value labels room.
    for (int row = 0; row < 2; ++row) {
        const auto& r = rows[row];
        QLabel* caption =
            MakeLabel(QString::fromLatin1(r.captionName), QString::fromLatin1(r.caption));
        caption->setProperty("skin", QStringLiteral("Hint"));
        r.value->setObjectName(QString::fromLatin1(r.valueName));
        r.value->setTextFormat(Qt::PlainText);
        r.value->SetFullText(r.text);
        versions->addWidget(caption, row, 0);
        versions->addWidget(r.value, row, 1);
    }
    versions->setColumnStretch(1, 1);

    memWhatNew->setObjectName(QStringLiteral("memWhatNew"));
    memWhatNew->setAccessibleName(QStringLiteral("What's New"));
    memWhatNew->setReadOnly(true);
    memWhatNew->setPlainText(offer_.WhatsNew);

    lblProgressText->setBuddy(TotalGauge);
    lblSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* progressLine = new QHBoxLayout;
    progressLine->addWidget(lblProgressText);
    progressLine->addStretch();
    progressLine->addWidget(lblSize);
    TotalGauge->setObjectName(QStringLiteral("TotalGauge"));
    TotalGauge->setRange(0, 100);
    TotalGauge->setValue(0);
    TotalGauge->setFormat(QStringLiteral("%p%"));
    TotalGauge->setTextVisible(true);
    // Hidden explicitly, so that showing the dialog does not reveal them with the other children;
    // StartUpdate turns them on.
    SetProgressVisible(false);

    auto* buttons = new QDialogButtonBox;
    btnLater =
        AddDialogButton(buttons, "btnLater", "Remind Me Later", QDialogButtonBox::RejectRole);
    btnUpdate = AddDialogButton(buttons, "btnUpdate",
                                offer_.ProgramFolderWritable ? "Update Now" : "Open Download Page",
                                QDialogButtonBox::ActionRole);
    btnUpdate->setDefault(true);
    // With neither a writable folder nor a usable web address the main button has nothing to do,
    // which leaves Remind Me Later.
    if (!offer_.ProgramFolderWritable && !IsWebAddress(offer_.DownloadPage))
        btnUpdate->setEnabled(false);
    connect(btnLater, &QPushButton::clicked, this, &TUpdateWizardForm::reject);
    connect(btnUpdate, &QPushButton::clicked, this, &TUpdateWizardForm::btnUpdateClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWindowMargin + 4, kWindowMargin + 4, kWindowMargin + 4,
                               kWindowMargin);
    layout->setSpacing(kRowSpacing);
    layout->addWidget(lblInfo);
    layout->addSpacing(2);
    layout->addLayout(versions);
    layout->addSpacing(2);
    layout->addWidget(memWhatNew, 1);
    layout->addLayout(progressLine);
    layout->addWidget(TotalGauge);
    layout->addSpacing(kWindowMargin - kRowSpacing);
    layout->addWidget(buttons);
    btnUpdate->setFocus();
    resize(642, 367);
}

TUpdateWizardForm::~TUpdateWizardForm() = default;

void TUpdateWizardForm::SetProgressVisible(bool visible) {
    for (QWidget* progress : std::initializer_list<QWidget*>{lblProgressText, lblSize, TotalGauge})
        progress->setVisible(visible);
}

// Ownership moves to the caller, so a second call returns an empty pointer.
std::unique_ptr<TStagedUpdate> TUpdateWizardForm::TakeInstalledUpdate() {
    return std::move(installed_);
}

// What a close request does depends on the state. In Finishing it is ignored, which is why the
// closing steps below call done directly: reject would not close the dialog there.
void TUpdateWizardForm::reject() {
    switch (state_) {
        case TWizardState::Offering:
            TBaseForm::reject();
            break;
        case TWizardState::Updating:
            AskToCancel();
            break;
        case TWizardState::Cancelling:
        case TWizardState::Finishing:
            break;  // it closes by itself
    }
}

// The same button starts the update and later cancels it, so the click is interpreted by state,
// not by its caption.
void TUpdateWizardForm::btnUpdateClick() {
    switch (state_) {
        case TWizardState::Offering:
            if (offer_.ProgramFolderWritable)
                StartUpdate();
            else
                OpenDownloadPage();
            break;
        case TWizardState::Updating:
            AskToCancel();
            break;
        case TWizardState::Cancelling:
        case TWizardState::Finishing:
            break;
    }
}

// Closes with Accepted although nothing was installed, so a caller must look at
// TakeInstalledUpdate, not at the dialog's result, to know whether an update is in place.
void TUpdateWizardForm::OpenDownloadPage() {
    if (!IsWebAddress(offer_.DownloadPage))
        return;
    WriteUpdateLog(offer_.Settings.LogPath,
                   QStringLiteral("The program folder cannot be written; offered %1")
                       .arg(offer_.DownloadPage));
    OpenThroughDesktop(offer_.DownloadPage);
    accept();
}

void TUpdateWizardForm::StartUpdate() {
    // Set before the worker exists, so that from here on a click or a close request asks to cancel
    // instead of starting a second worker.
    state_ = TWizardState::Updating;
    btnUpdate->setText(QStringLiteral("Cancel"));
    btnUpdate->setAccessibleName(QStringLiteral("Cancel"));
    btnLater->hide();
    lblSize->setText(QStringLiteral("0/%1").arg(offer_.Control.PackageBytes()));
    SetProgressVisible(true);

    worker_ = std::make_unique<TUpdateThread>(offer_);
    // Owned here, but a named child so that it can be found; it goes before the dialog's end.
    worker_->setObjectName(QStringLiteral("UpdateWorker"));
    worker_->setParent(this);
    // The worker emits on its own thread; these arrive queued on this one.
    connect(worker_.get(), &TUpdateThread::FileProgress, this,
            &TUpdateWizardForm::UpdaterFileProgress);
    connect(worker_.get(), &TUpdateThread::FileDownloaded, this,
            &TUpdateWizardForm::UpdaterFileDownloaded);
    connect(worker_.get(), &QThread::finished, this, &TUpdateWizardForm::UpdaterEnded);
    // Started after the connections are made, so that even a worker that ends at once still
    // delivers its finished signal.
    worker_->start();
}

// The message box runs its own event loop, so the worker may end while the question is open.
// UpdaterEnded then only records it, and the last lines here finish the work. If the user answers
// No, a completed download goes on to the restart question; if Yes, it is dropped.
void TUpdateWizardForm::AskToCancel() {
    asking_ = true;
    const int answer = ShowMessageBox(QStringLiteral("Are you sure you want to cancel updating?"),
                                      Caption(), mb::YesNo | mb::IconQuestion);
    asking_ = false;
    // The state is checked again because it may have changed while the question was open.
    if (answer == mb::IdYes && state_ == TWizardState::Updating) {
        state_ = TWizardState::Cancelling;
        btnUpdate->setEnabled(false);
        worker_->Cancel();
    }
    if (workerEnded_)
        FinishUpdate();
}

// When the file's size is unknown, the whole package's size stands in: position 500 with size 0
// and a package of 2000 bytes shows 25% and "500/2000".
void TUpdateWizardForm::UpdaterFileProgress(const QString&, qint64 size, qint64 position) {
    if (size <= 0)
        size = offer_.Control.PackageBytes();
    TotalGauge->setValue(ProgressPercent(position, size));
    lblSize->setText(QStringLiteral("%1/%2").arg(position).arg(size));
}

void TUpdateWizardForm::UpdaterFileDownloaded(const QString&) {
    // The gauge measures one file at a time, so it goes back to zero for whatever follows.
    TotalGauge->setValue(0);
}

void TUpdateWizardForm::UpdaterEnded() {
    workerEnded_ = true;
    // With the cancel question open, its answer decides first.
    if (!asking_)
        FinishUpdate();
}

void TUpdateWizardForm::FinishUpdate() {
    // Both UpdaterEnded and AskToCancel can lead here; the worker's result is moved out, so it
    // must be taken once.
    if (state_ == TWizardState::Finishing)
        return;
    // Read before the state is overwritten on the next line, because Finishing no longer tells
    // whether the user cancelled.
    const bool cancelled = state_ == TWizardState::Cancelling;
    state_ = TWizardState::Finishing;
    btnUpdate->setEnabled(false);
    TPrepareResult result = worker_->TakeResult();
    if (cancelled) {
        // A download that completed meanwhile goes with its staging folder.
        result.Staged.reset();
        done(QDialog::Rejected);
        return;
    }
    switch (result.Status) {
        case TPrepareStatus::Ready:
            AskToRestart(std::move(result.Staged));
            break;
        case TPrepareStatus::Failed:
            ShowFailure(result.Error);
            break;
        case TPrepareStatus::Cancelled:
            done(QDialog::Rejected);
            break;
    }
}

// Takes ownership of the unpacked update. Each path either drops it before the dialog closes or,
// once its files are in place, keeps it in installed_.
void TUpdateWizardForm::AskToRestart(std::unique_ptr<TStagedUpdate> staged) {
    if (ShowMessageBox(
            QStringLiteral("Do you want shutting down application to update executable files?"),
            Caption(), mb::YesNo | mb::IconQuestion) != mb::IdYes) {
        WriteUpdateLog(offer_.Settings.LogPath,
                       QStringLiteral("Restart refused; the program was left as it was"));
        staged.reset();
        done(QDialog::Rejected);
        return;
    }
    QString error;
    if (!staged->PutInPlace(error)) {
        // Dropped before the message is shown, so the staged files are not held while the user
        // reads it.
        staged.reset();
        ShowFailure(error);
        return;
    }
    // Stored before done, so that the update is already there for TakeInstalledUpdate when the
    // dialog's closing is noticed.
    installed_ = std::move(staged);
    done(QDialog::Accepted);
}

void TUpdateWizardForm::ShowFailure(const QString& error) {
    ShowMessageBox(QStringLiteral("Could not update.\n%1").arg(error), Caption(), mb::IconWarning);
    done(QDialog::Rejected);
}

}  // namespace reelcast

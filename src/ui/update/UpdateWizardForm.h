#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

#include "ui/base/BaseForm.h"
#include "update/UpdateSettings.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace reelcast {

class TElidedLabel;
class TStagedUpdate;
class TUpdateThread;

// "<name> Update Wizard": shows a newer version and what is new in it. Update Now downloads,
// checks and unpacks it on a worker thread with a progress display, then asks before any file of
// the program is replaced. Where this installation cannot replace its own files, it offers the
// download page instead.
class TUpdateWizardForm : public TBaseForm {
    Q_OBJECT
  public:
    TUpdateWizardForm(QWidget* owner, TUpdateOffer offer);
    ~TUpdateWizardForm() override;

    // Once closed: the update whose files were put in place, for the caller to start once this
    // program has closed; empty when nothing was installed.
    std::unique_ptr<TStagedUpdate> TakeInstalledUpdate();

    // Remind Me Later, Escape and the close button. While updating it asks to cancel; once
    // cancelled, the dialog closes when the worker has ended.
    void reject() override;

  private:
    enum class TWizardState { Offering, Updating, Cancelling, Finishing };

    void SetProgressVisible(bool visible);
    void btnUpdateClick();
    void StartUpdate();
    void OpenDownloadPage();
    void AskToCancel();
    void UpdaterFileProgress(const QString& fileName, qint64 size, qint64 position);
    void UpdaterFileDownloaded(const QString& fileName);
    void UpdaterEnded();
    // Takes the worker's outcome once it has ended and no question is open.
    void FinishUpdate();
    void AskToRestart(std::unique_ptr<TStagedUpdate> staged);
    void ShowFailure(const QString& error);

    const TUpdateOffer offer_;
    TWizardState state_ = TWizardState::Offering;
    std::unique_ptr<TUpdateThread> worker_;
    bool workerEnded_ = false;
    bool asking_ = false;
    std::unique_ptr<TStagedUpdate> installed_;

    QLabel* lblInfo;
    TElidedLabel* lblCurrentVersionValue;
    TElidedLabel* lblLastestVersionValue;
    QPlainTextEdit* memWhatNew;
    QLabel* lblProgressText;
    QLabel* lblSize;
    QProgressBar* TotalGauge;
    QPushButton* btnLater;
    QPushButton* btnUpdate;
};

// A version and its build as the wizard shows them: "3.6.0(Build: 20270101)".
QString VersionWithBuild(const QString& version, const QString& build);

// How much of size position is, in whole percent from 0 to 100; 0 when the size is unknown.
int ProgressPercent(qint64 position, qint64 size);

}  // namespace reelcast

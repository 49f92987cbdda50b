#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

#include "update/UpdateSettings.h"

namespace reelcast {

class TFolderSwap;
class TStagingFolder;

// A downloaded, verified and unpacked update waiting in its staging folder beside the program
// folder. Destroying it removes the staging folder with everything in it.
class TStagedUpdate {
  public:
    TStagedUpdate(TUpdateOffer offer, std::unique_ptr<TStagingFolder> staging);
    ~TStagedUpdate();
    TStagedUpdate(const TStagedUpdate&) = delete;
    TStagedUpdate& operator=(const TStagedUpdate&) = delete;

    const TUpdateOffer& Offer() const { return offer_; }
    QString StagingFolder() const;

    // Moves the new files into the program folder. False, with error set and the program folder
    // as it was, when a file cannot be put in place. The files it replaced go with the staging
    // folder.
    [[nodiscard]] bool PutInPlace(QString& error);
    // Starts the new program once its files are in place. When it does not start, the previous
    // files are put back and false returned with error set.
    [[nodiscard]] bool StartNewProgram(QString& error);
    // Both steps at once.
    [[nodiscard]] bool Install(QString& error);

  private:
    void Log(const QString& text) const;

    TUpdateOffer offer_;
    std::unique_ptr<TStagingFolder> staging_;
    std::unique_ptr<TFolderSwap> swap_;  // once the files are in place
};

enum class TPrepareStatus { Ready, Failed, Cancelled };

struct TPrepareResult {
    TPrepareStatus Status = TPrepareStatus::Failed;
    QString Error;
    std::unique_ptr<TStagedUpdate> Staged;  // when Ready
};

struct TPrepareCallbacks {
    std::function<bool()> Cancelled;
    std::function<void(const QString& fileName, qint64 size, qint64 position)> FileProgress;
    std::function<void(const QString& fileName)> FileDownloaded;
};

// The longest a package download of bytes may take in all, however steadily a server trickles
// it: twice what the slowest line worth waiting for (64 KiB/s) takes, at least half an hour and
// at most a day.
int PackageDeadlineMs(qint64 bytes);

// Downloads the offered package into a new staging folder beside the program folder, checks its
// size, its SHA-256 and the control file's signature, and only then unpacks it there. Nothing
// outside the staging folder changes; on failure the staging folder is gone. Blocks the calling
// thread.
TPrepareResult PrepareUpdate(const TUpdateOffer& offer, const TPrepareCallbacks& callbacks = {});

// Runs PrepareUpdate on a worker thread. Its signals reach the user interface thread queued.
class TUpdateThread : public QThread {
    Q_OBJECT
  public:
    explicit TUpdateThread(TUpdateOffer offer);
    // Cancels a running preparation and waits for it.
    ~TUpdateThread() override;

    // Safe from any thread; the preparation ends soon after.
    void Cancel() { cancelled_ = true; }
    // Once finished: the outcome, handed over once.
    TPrepareResult TakeResult() { return std::move(result_); }

  signals:
    void FileProgress(const QString& fileName, qint64 size, qint64 position);
    void FileDownloaded(const QString& fileName);

  protected:
    void run() override;

  private:
    const TUpdateOffer offer_;
    std::atomic<bool> cancelled_ = false;
    TPrepareResult result_;
};

}  // namespace reelcast

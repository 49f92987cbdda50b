#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>

#include "ui/transfer/PSPCopyNames.h"
#include "ui/transfer/PSPVideoFormats.h"

namespace reelcast {

enum class TTransferDirection { ToPSP, ToPC };

// One run of copies, in order.
struct TCopyRequest {
    TTransferDirection direction = TTransferDirection::ToPSP;
    QStringList sources;
    QString targetFolder;  // ends in "/"
    // Copies to the PSP are named as the format wants, numbered from outputIndex.
    TPSPVideoFormat format = TPSPVideoFormat::Mpeg4;
    int outputIndex = kDefaultPSPOutputIndex;
    bool saveThumbnails = true;
};

// Copies videos between the computer and the PSP on a thread of its own, in large blocks, so the
// window stays usable and Cancel answers after the block in hand. A copy is written under its
// reserved temporary name and gets its final name only once it is complete and on the device; a
// cancelled or failed copy is deleted and the run ends there, leaving the files copied before it.
// No copy replaces a file: one of the same name makes it take the next free name.
class TPSPCopyWorker : public QObject {
    Q_OBJECT
  public:
    enum class TOutcome { Completed, Cancelled, Failed, NumbersExhausted };
    Q_ENUM(TOutcome)

    explicit TPSPCopyWorker(QObject* parent = nullptr);
    // Cancels a run in progress and waits for it.
    ~TPSPCopyWorker() override;

    // False, starting nothing, while a run is in progress.
    [[nodiscard]] bool Start(const TCopyRequest& request);
    // Asks the run to stop after the block in hand; any thread.
    void Cancel() { cancel_ = true; }
    bool Busy() const { return busy_; }

  signals:
    // All emitted on the copying thread.
    void FileStarted(const QString& sourceName, const QString& targetPath);
    // Kilobytes copied so far in this run.
    void Progress(qint64 doneKB);
    // A numbered copy got its name; the next copy starts from nextIndex.
    void OutputIndexChanged(int nextIndex);
    // fileName and reason say which file failed and why (Failed), or which file found no free
    // number (NumbersExhausted).
    void Finished(reelcast::TPSPCopyWorker::TOutcome outcome, const QString& fileName,
                  const QString& reason);

  private:
    struct TResult {
        TOutcome outcome;
        QString fileName;
        QString reason;
    };
    [[nodiscard]] TResult Run(const TCopyRequest& request);
    // Copies one file; nullopt when it was copied.
    std::optional<TResult> CopyOne(const TCopyRequest& request, const QString& source,
                                   int& outputIndex, qint64& doneBytes);
    void ReportProgress(qint64 doneBytes, bool force);

    QThread thread_;
    std::unique_ptr<QObject> context_;  // lives on thread_
    std::atomic<bool> cancel_{false};
    std::atomic<bool> busy_{false};
    // Copying thread only.
    QElapsedTimer clock_;
    qint64 lastReport_ = -1;
};

}  // namespace reelcast

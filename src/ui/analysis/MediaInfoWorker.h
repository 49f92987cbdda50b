#pragma once

#include <QObject>
#include <QThread>
#include <memory>

#include "backends/DecoderModeMap.h"
#include "backends/Failure.h"
#include "backends/VideoInfoReader.h"

namespace reelcast {

// Reads media information on a thread of its own, one file at a time, so that a file that is slow
// to open (a network folder, a damaged file) never stops the window that waits for it.
//
// The thread is a QThread on purpose: Qt gives every QThread a GLib main context of its own, and
// Ferrule attaches its bus watch to the context of the thread that creates a handle, so nothing
// of a read ever runs on the main thread. A plain std::thread would share the main thread's
// context and race with it.
class TMediaInfoWorker : public QObject {
    Q_OBJECT
  public:
    explicit TMediaInfoWorker(QObject* parent = nullptr);
    // Waits for a read in progress.
    ~TMediaInfoWorker() override;

    // Reads path with the given decoder mode; Finished follows on this object's thread. False,
    // starting nothing, while a read is in progress.
    [[nodiscard]] bool Start(const QString& path, TDecoderMode mode);
    bool Busy() const { return busy_; }
    // What the last finished read found.
    const TVideoInfoReader& Result() const { return result_; }
    // Why it could not be read; none when it was.
    const TFailure& Failure() const { return failure_; }

  signals:
    void Finished(bool read);

  private:
    QThread thread_;
    std::unique_ptr<QObject> context_;  // lives on thread_
    TVideoInfoReader result_{QString()};
    TFailure failure_;
    bool busy_ = false;
};

}  // namespace reelcast

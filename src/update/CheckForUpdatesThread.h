#pragma once

#include <QThread>

#include "update/UpdateCheck.h"

namespace reelcast {

// Runs one update check away from the user interface thread. Its result is read once the thread
// has finished; the object itself belongs to the user interface thread.
class TCheckForUpdatesThread : public QThread {
    Q_OBJECT
  public:
    TCheckForUpdatesThread(TUpdateSettings settings, bool quiet);
    // Asks a running check to stop and waits for it.
    ~TCheckForUpdatesThread() override;

    bool Quiet() const { return quiet_; }
    const TCheckResult& Result() const { return result_; }

  protected:
    void run() override;

  private:
    const TUpdateSettings settings_;
    const bool quiet_;
    TCheckResult result_;
};

}  // namespace reelcast

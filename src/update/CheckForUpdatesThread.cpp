/*
 * Runs one update check on a worker thread; destroying the object interrupts the check through its
 * cancel callback and waits for it.
 */
#include "update/CheckForUpdatesThread.h"

namespace reelcast {

TCheckForUpdatesThread::TCheckForUpdatesThread(TUpdateSettings settings, bool quiet)
    : settings_(std::move(settings)), quiet_(quiet) {}

TCheckForUpdatesThread::~TCheckForUpdatesThread() {
    requestInterruption();
    wait();
}

void TCheckForUpdatesThread::run() {
    result_ = CheckForUpdate(settings_, [this] { return isInterruptionRequested(); });
}

}  // namespace reelcast

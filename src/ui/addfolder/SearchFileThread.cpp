/*
 * Turns the search's callbacks into signals: run() hands this object to the search as its
 * receiver, and each report is emitted from the searching thread.
 */
#include "ui/addfolder/SearchFileThread.h"

namespace reelcast {

TSearchFileThread::TSearchFileThread(const QString& patterns, const QString& folders,
                                     const SearchLimits& limits, bool includeSubdirs,
                                     QObject* parent)
    : QThread(parent), search_(patterns, folders, limits, includeSubdirs) {}

TSearchFileThread::~TSearchFileThread() {
    // Both steps must come before the members are destroyed, since run() uses search_ and stop_.
    Stop();
    wait();
}

void TSearchFileThread::run() {
    search_.Run(*this, stop_);
}

void TSearchFileThread::FileFound(const SearchResultItem& item) {
    emit PathFound(item.FullPath);
}

void TSearchFileThread::SearchingFolder(const QString& folder) {
    emit FolderEntered(folder);
}

}  // namespace reelcast

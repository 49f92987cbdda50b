#pragma once

#include <QThread>
#include <atomic>

#include "ui/addfolder/SearchFile.h"

namespace reelcast {

// Runs one folder search on a thread of its own. Its reports arrive as signals, queued to the
// receiver's thread; the thread never touches a window.
class TSearchFileThread : public QThread, private SearchCallBackBase {
    Q_OBJECT
  public:
    TSearchFileThread(const QString& patterns, const QString& folders, const SearchLimits& limits,
                      bool includeSubdirs, QObject* parent = nullptr);
    // The limits must outlive the thread: a temporary would not.
    TSearchFileThread(const QString& patterns, const QString& folders, SearchLimits&& limits,
                      bool includeSubdirs, QObject* parent = nullptr) = delete;
    // Stops the search and waits for it.
    ~TSearchFileThread() override;

    // The search ends after the file or folder it is at; finished() follows.
    void Stop() { stop_.store(true); }

  signals:
    void FolderEntered(const QString& folder);
    void PathFound(const QString& fullPath);

  protected:
    void run() override;

  private:
    void FileFound(const SearchResultItem& item) override;
    void SearchingFolder(const QString& folder) override;

    SearchFile search_;
    std::atomic<bool> stop_{false};
};

}  // namespace reelcast

#pragma once

#include <QImage>
#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "ui/transfer/PSPFileList.h"

namespace reelcast {

// The transfer window's slow reads (the computer folder's videos, each probed, and thumbnails
// decoded from videos) run one after another on a thread of its own; each result comes back on
// the window's thread. A new request of a kind supersedes the one before: that one stops early
// and its result is dropped.
//
// A QThread, like every reader of media in the windows, so that decoders get a thread with its
// own event context.
class TPSPReadWorker : public QObject {
    Q_OBJECT
  public:
    using TListDone = std::function<void(std::vector<TPSPFileRecord>)>;
    using TThumbnailDone = std::function<void(QImage)>;

    explicit TPSPReadWorker(QObject* parent = nullptr);
    // Stops what is in progress and waits for it.
    ~TPSPReadWorker() override;

    void ListPlayableVideos(const QString& folder, TListDone done);
    void MakeThumbnail(const QString& path, TThumbnailDone done);
    // Drops the thumbnail asked for last, if it has not come yet.
    void CancelThumbnail();

    bool ListPending() const { return listPending_; }

  private:
    using TStop = std::shared_ptr<std::atomic<bool>>;

    template <typename Result>
    void Post(const TStop& stop, std::function<Result()> work, std::function<void(Result)> done);
    static TStop Renew(TStop& current);

    QThread thread_;
    std::unique_ptr<QObject> context_;  // lives on thread_
    TStop listStop_;
    TStop thumbnailStop_;
    bool listPending_ = false;
};

}  // namespace reelcast

/*
 * Runs slow reads on one thread and hands each result back through the event loop of the thread
 * this object lives in. Each request carries its own stop flag, shared between the caller's side
 * and the job. Renewing or cancelling raises the old flag, and Post looks at it both before the
 * work and before delivery.
 */
#include "ui/transfer/PSPReadWorker.h"

#include "ui/transfer/VideoThumbnail.h"

namespace reelcast {

TPSPReadWorker::TPSPReadWorker(QObject* parent)
    : QObject(parent), context_(std::make_unique<QObject>()) {
    thread_.setObjectName(QStringLiteral("PSPReadWorker"));
    context_->moveToThread(&thread_);
    thread_.start();
}

TPSPReadWorker::~TPSPReadWorker() {
    // Raised before waiting, so a listing in progress ends after the file in hand and jobs still
    // queued do no work.
    for (const TStop& stop : {listStop_, thumbnailStop_}) {
        if (stop)
            *stop = true;
    }
    thread_.quit();
    thread_.wait();
}

TPSPReadWorker::TStop TPSPReadWorker::Renew(TStop& current) {
    if (current)
        *current = true;
    // A fresh flag rather than a reset one: the superseded job still holds the old flag and must
    // go on seeing it raised.
    current = std::make_shared<std::atomic<bool>>(false);
    return current;
}

template <typename Result>
void TPSPReadWorker::Post(const TStop& stop, std::function<Result()> work,
                          std::function<void(Result)> done) {
    QMetaObject::invokeMethod(
        context_.get(),
        [this, stop, work = std::move(work), done = std::move(done)] {
            // The request may have been superseded while it waited in the queue.
            if (*stop)
                return;
            Result result = work();
            // The result travels by value: the thread writes nothing the window reads.
            QMetaObject::invokeMethod(
                this,
                [stop, done, result = std::move(result)]() mutable {
                    if (!*stop)
                        done(std::move(result));
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void TPSPReadWorker::ListPlayableVideos(const QString& folder, TListDone done) {
    const TStop stop = Renew(listStop_);
    // Cleared only by a delivered result. A superseded listing never gets that far, so the flag
    // stays set for the newer one.
    listPending_ = true;
    Post<std::vector<TPSPFileRecord>>(
        stop, [folder, stop] { return reelcast::ListPlayableVideos(folder, stop.get()); },
        [this, done = std::move(done)](std::vector<TPSPFileRecord> records) {
            listPending_ = false;
            done(std::move(records));
        });
}

void TPSPReadWorker::MakeThumbnail(const QString& path, TThumbnailDone done) {
    const TStop stop = Renew(thumbnailStop_);
    Post<QImage>(
        stop, [path] { return MakeVideoThumbnail(path); }, std::move(done));
}

void TPSPReadWorker::CancelThumbnail() {
    // The decoding itself is not interrupted; its result is dropped and done is not called.
    if (thumbnailStop_)
        *thumbnailStop_ = true;
}

}  // namespace reelcast

#include "ui/analysis/MediaInfoWorker.h"

#include "engine/SourceCheck.h"

namespace reelcast {

TMediaInfoWorker::TMediaInfoWorker(QObject* parent)
    : QObject(parent), context_(std::make_unique<QObject>()) {
    thread_.setObjectName(QStringLiteral("MediaInfoWorker"));
    context_->moveToThread(&thread_);
    thread_.start();
}

TMediaInfoWorker::~TMediaInfoWorker() {
    // quit() takes effect once the running read returns to the event loop. Waiting here keeps
    // context_ and this object alive until then.
    thread_.quit();
    thread_.wait();
}

bool TMediaInfoWorker::Start(const QString& path, TDecoderMode mode) {
    if (busy_)
        return false;
    busy_ = true;
    QMetaObject::invokeMethod(
        context_.get(),
        [this, path, mode] {
            TVideoInfoReader reader(path);
            const bool read = reader.Read(true, mode);
            // Asked here too: a file that would not open may be as slow to look at.
            const TFailure failure = read ? TFailure{} : SourceReadFailure(path);
            // The result travels by value: the worker writes nothing the window reads.
            QMetaObject::invokeMethod(
                this,
                [this, reader, failure] {
                    result_ = reader;
                    failure_ = failure;
                    busy_ = false;
                    emit Finished(result_.ok != 0);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return true;
}

}  // namespace reelcast

/*
 * Passes each read to a second thread and its result back through two queued calls: the first runs
 * on context_'s thread, the second on this object's.
 */
#include "ui/analysis/MediaInfoWorker.h"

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
    // busy_ needs no lock: it is set here and cleared in the queued call, both on this object's
    // thread.
    if (busy_)
        return false;
    busy_ = true;
    QMetaObject::invokeMethod(
        context_.get(),
        [this, path, mode] {
            TVideoInfoReader reader(path);
            reader.Read(true, mode);
            // The result travels by value: the worker writes nothing the window reads.
            QMetaObject::invokeMethod(
                this,
                [this, reader] {
                    result_ = reader;
                    busy_ = false;
                    emit Finished(result_.ok != 0);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return true;
}

}  // namespace reelcast

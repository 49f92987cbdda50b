#include "ui/transfer/PSPCopyWorker.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

#include "core/Folders.h"
#include "core/OutputFile.h"
#include "ui/transfer/TransferFiles.h"
#include "ui/transfer/VideoThumbnail.h"

namespace reelcast {

namespace {

// Large enough that the copy runs at the device's speed.
constexpr qint64 kBlockSize = 1 << 20;
// Progress reaches the window at most this often.
constexpr qint64 kReportInterval = 100;  // ms

}  // namespace

TPSPCopyWorker::TPSPCopyWorker(QObject* parent)
    : QObject(parent), context_(std::make_unique<QObject>()) {
    thread_.setObjectName(QStringLiteral("PSPCopyWorker"));
    context_->moveToThread(&thread_);
    thread_.start();
}

TPSPCopyWorker::~TPSPCopyWorker() {
    cancel_ = true;
    thread_.quit();
    thread_.wait();
}

bool TPSPCopyWorker::Start(const TCopyRequest& request) {
    if (busy_.exchange(true))
        return false;
    cancel_ = false;
    QMetaObject::invokeMethod(
        context_.get(),
        [this, request] {
            const TResult result = Run(request);
            busy_ = false;
            emit Finished(result.outcome, result.fileName, result.reason);
        },
        Qt::QueuedConnection);
    return true;
}

void TPSPCopyWorker::ReportProgress(qint64 doneBytes, bool force) {
    const qint64 now = clock_.elapsed();
    if (!force && lastReport_ >= 0 && now - lastReport_ < kReportInterval)
        return;
    lastReport_ = now;
    emit Progress(doneBytes / 1024);
}

TPSPCopyWorker::TResult TPSPCopyWorker::Run(const TCopyRequest& request) {
    clock_.start();
    lastReport_ = -1;
    // What a killed run left half-written; a file another program is writing is never touched.
    RemoveStaleTemporaries(request.targetFolder);
    int outputIndex = request.outputIndex;
    qint64 doneBytes = 0;
    for (const QString& source : request.sources) {
        if (std::optional<TResult> stopped = CopyOne(request, source, outputIndex, doneBytes))
            return *stopped;
    }
    return {TOutcome::Completed, {}, {}};
}

std::optional<TPSPCopyWorker::TResult> TPSPCopyWorker::CopyOne(const TCopyRequest& request,
                                                               const QString& source,
                                                               int& outputIndex,
                                                               qint64& doneBytes) {
    const QString name = QFileInfo(source).fileName();
    auto failed = [&](const QString& reason) {
        return std::optional<TResult>({TOutcome::Failed, name, reason});
    };

    TSourceReader in;
    if (!in.Open(source))
        return failed(in.ErrorString());
    const QString& folder = request.targetFolder;
    if (const reelcast::TResult made = MakeFolder(folder); !made)
        return failed(
            QStringLiteral("cannot create the folder %1: %2").arg(folder, made.Failure().Why));

    // The PSP finds numbered copies only under their exact names; other copies never replace a
    // file but take the next free name beside it.
    const TPSPVideoFormatInfo& format = PSPVideoFormatInfo(request.format);
    const bool numbered =
        request.direction == TTransferDirection::ToPSP && !format.copyPrefix.isEmpty();
    TOutputFile out;
    int nextIndex = outputIndex;
    if (numbered) {
        for (;;) {
            const std::optional<QString> path =
                NextNumberedCopyPath(folder, format.copyPrefix, nextIndex);
            if (!path)
                return TResult{TOutcome::NumbersExhausted, name, {}};
            if (!out.Reserve(*path))
                return failed(ErrorText(out.Error()));
            if (out.FinalPath() == *path)
                break;
            out.Discard();  // another copy is being written under that name
        }
    } else if (!out.Reserve(folder + name)) {
        return failed(ErrorText(out.Error()));
    }
    TOutputWriter writer(out);
    if (!writer.IsOpen())
        return failed(ErrorText(writer.Error()));
    emit FileStarted(name, out.FinalPath());

    std::vector<char> block(static_cast<size_t>(kBlockSize));
    for (;;) {
        const qint64 got = in.Read(block.data(), kBlockSize);
        if (got < 0)
            return failed(in.ErrorString());
        if (got == 0)
            break;
        if (!writer.Write(block.data(), got))
            return failed(ErrorText(writer.Error()));
        doneBytes += got;
        ReportProgress(doneBytes, false);
        if (cancel_)
            return TResult{TOutcome::Cancelled, name, {}};
    }
    if (!writer.Close())
        return failed(ErrorText(writer.Error()));
    // On the device before it counts as done: a stick pulled out afterwards loses nothing.
    if (!out.Commit())
        return failed(ErrorText(out.Error()));
    ReportProgress(doneBytes, true);
    if (numbered) {
        outputIndex = nextIndex;
        emit OutputIndexChanged(outputIndex);
    }

    // A video without a picture the decoder can read, or whose picture cannot be written, simply
    // has no thumbnail: the video itself is copied.
    if (request.direction == TTransferDirection::ToPSP && request.saveThumbnails)
        static_cast<void>(SaveThumbnailBeside(out.FinalPath(), MakeVideoThumbnail(source)));
    return std::nullopt;
}

}  // namespace reelcast

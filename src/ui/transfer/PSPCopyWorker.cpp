#include "ui/transfer/PSPCopyWorker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include "ui/transfer/PendingFile.h"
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

    const QFileInfo sourceInfo(source);
    QFile in(source);
    if (!sourceInfo.isFile() || sourceInfo.isSymLink())
        return failed(QStringLiteral("it is not a file that can be read"));
    if (!in.open(QIODevice::ReadOnly))
        return failed(in.errorString());

    const TPSPVideoFormatInfo& format = PSPVideoFormatInfo(request.format);
    const bool numbered =
        request.direction == TTransferDirection::ToPSP && !format.copyPrefix.isEmpty();
    int nextIndex = outputIndex;
    QString target = request.targetFolder + name;
    if (numbered) {
        const std::optional<QString> path =
            NextNumberedCopyPath(request.targetFolder, format.copyPrefix, nextIndex);
        if (!path)
            return TResult{TOutcome::NumbersExhausted, name, {}};
        target = *path;
    }
    if (!QDir().mkpath(request.targetFolder))
        return failed(QStringLiteral("the folder %1 cannot be made").arg(request.targetFolder));
    TPendingFile out(target);
    if (!out.Open())
        return failed(out.ErrorString());
    emit FileStarted(name, target);

    std::vector<char> block(static_cast<size_t>(kBlockSize));
    for (;;) {
        const qint64 got = in.read(block.data(), kBlockSize);
        if (got < 0)
            return failed(in.errorString());
        if (got == 0)
            break;
        if (!out.Write(block.data(), got))
            return failed(out.ErrorString());
        doneBytes += got;
        ReportProgress(doneBytes, false);
        if (cancel_)
            return TResult{TOutcome::Cancelled, name, {}};
    }
    in.close();
    ReportProgress(doneBytes, true);

    // Another program may have taken the numbered name meanwhile: the next free one is used.
    for (;;) {
        const auto result = out.Commit(numbered ? TPendingFile::TCommitMode::KeepExisting
                                                : TPendingFile::TCommitMode::Replace);
        if (result == TPendingFile::TCommitResult::Committed)
            break;
        if (result == TPendingFile::TCommitResult::Failed)
            return failed(out.ErrorString());
        const std::optional<QString> path =
            NextNumberedCopyPath(request.targetFolder, format.copyPrefix, nextIndex);
        if (!path)
            return TResult{TOutcome::NumbersExhausted, name, {}};
        target = *path;
        out.Retarget(target);
    }
    if (numbered) {
        outputIndex = nextIndex;
        emit OutputIndexChanged(outputIndex);
    }

    if (request.direction == TTransferDirection::ToPSP && request.saveThumbnails) {
        // A video without a picture the decoder can read simply has no thumbnail.
        const QByteArray thumbnail = EncodeThumbnail(MakeVideoThumbnail(source));
        if (!thumbnail.isEmpty())
            WriteFileReplacing(ThumbnailPathOf(target), thumbnail);
    }
    return std::nullopt;
}

}  // namespace reelcast

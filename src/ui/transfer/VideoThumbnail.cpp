#include "ui/transfer/VideoThumbnail.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "core/OutputFile.h"
#include "core/SourceFile.h"
#include "ui/transfer/QuillonDecoder.h"
#include "ui/transfer/TransferFiles.h"

namespace reelcast {

namespace {

// A damaged file may never deliver a picture nor end; the wait gives up then.
constexpr auto kFirstPictureWait = std::chrono::seconds(20);
// Larger pictures than any video the PSP plays are not worth decoding for a thumbnail.
constexpr int kMaxSide = 8192;

// Filled on the decoder's thread, read by the caller once done is set.
struct TCapture {
    std::mutex mutex;
    std::condition_variable wake;
    QImage picture;
    bool done = false;
};

bool TakePicture(void* context, double, double, Picture* picture) {
    auto* capture = static_cast<TCapture*>(context);
    const std::lock_guard lock(capture->mutex);
    if (!capture->done && picture && picture->data && picture->format == PixelFormatRGB32 &&
        picture->width > 0 && picture->height > 0) {
        QImage image(picture->width, picture->height, QImage::Format_RGB32);
        if (!image.isNull()) {
            // The decoder's RGB32 pictures are stored bottom-up, with an unused fourth byte.
            for (int row = 0; row < picture->height; ++row) {
                const auto* source = reinterpret_cast<const quint32*>(
                    picture->data +
                    static_cast<qsizetype>(picture->height - 1 - row) * picture->stride);
                auto* target = reinterpret_cast<quint32*>(image.scanLine(row));
                for (int x = 0; x < picture->width; ++x)
                    target[x] = source[x] | 0xFF000000u;
            }
            capture->picture = std::move(image);
        }
    }
    capture->done = true;
    capture->wake.notify_all();
    return false;  // one picture is all we need
}

void DecodingEnded(void* context) {
    auto* capture = static_cast<TCapture*>(context);
    const std::lock_guard lock(capture->mutex);
    capture->done = true;
    capture->wake.notify_all();
}

}  // namespace

QImage MakeVideoThumbnail(const QString& path) {
    if (!IsRegularFile(path))
        return {};
    TCapture capture;
    // Declared after the capture: the decoder's thread has ended before the capture goes.
    const TCodecDecoderPtr decoder = CreateCodecDecoder(path);
    if (!decoder)
        return {};
    CodecOpenParams params{};
    params.version = 1;
    params.audio_wanted = 0;
    params.pixel_format = PixelFormatRGB32;
    params.on_video = TakePicture;
    params.on_finished = DecodingEnded;
    params.context = &capture;
    CodecMediaInfo info{};
    if (decoder->ops->Open(decoder.get(), &params) != 0 ||
        decoder->ops->GetInfo(decoder.get(), &info) != 0 ||
        decoder->ops->Prepare(decoder.get()) != 0)
        return {};
    if (!info.has_video || info.video_count < 1 || info.video[0].width <= 0 ||
        info.video[0].height <= 0 || info.video[0].width > kMaxSide ||
        info.video[0].height > kMaxSide)
        return {};
    if (decoder->ops->Start(decoder.get()) != 0)
        return {};
    QImage picture;
    {
        std::unique_lock lock(capture.mutex);
        if (!capture.wake.wait_for(lock, kFirstPictureWait, [&] { return capture.done; }))
            return {};
        picture = std::move(capture.picture);
    }
    // Finish, as the decoder is freed, stops it in any case.
    static_cast<void>(decoder->ops->Stop(decoder.get()));
    if (picture.isNull())
        return {};
    return picture.scaled(kThumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray EncodeThumbnail(const QImage& thumbnail) {
    QByteArray data;
    QBuffer buffer(&data);
    if (thumbnail.isNull() || !buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.write(thumbnail))
        return {};
    return data;
}

QString ThumbnailPathOf(const QString& videoPath) {
    const QFileInfo video(videoPath);
    return video.path() + u'/' + video.completeBaseName() + QStringLiteral(".THM");
}

bool SaveThumbnailBeside(const QString& videoPath, const QImage& thumbnail) {
    const QByteArray data = EncodeThumbnail(thumbnail);
    if (data.isEmpty())
        return false;
    const QString path = ThumbnailPathOf(videoPath);
    // The video's name is new, so a thumbnail of that name belonged to a video that is gone; one
    // that stays would leave the new one a name the PSP does not pair with the video.
    if (QFileInfo(path).isFile() && !QFile::remove(path))
        return false;
    TOutputFile out;
    if (!out.Reserve(path))
        return false;
    if (out.FinalPath() != path)
        return false;  // a name the PSP would not pair with the video
    TOutputWriter writer(out);
    return writer.Write(data.constData(), data.size()) && writer.Close() && out.Commit();
}

}  // namespace reelcast

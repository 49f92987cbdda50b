// Opens one damaged media file as the engine does with the built-in decoder: reads what it holds
// (streams, length, field order), then decodes its first pictures and sound, from the start and
// from its middle. Nothing may crash, hang, or hand over a picture or sound block that is not
// all there.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "FuzzCheck.h"
#include "backends/LibraryLog.h"
#include "backends/VideoInfoReader.h"
#include "quillon/quillon.h"

using namespace reelcast;

namespace {

constexpr int kDeliveries = 6;  // pictures and sound blocks of each run
constexpr auto kMostRunTime = std::chrono::seconds(20);

std::unique_ptr<QTemporaryDir> g_folder;

void CheckPicture(const Picture* p) {
    FUZZ_CHECK(p && p->data && p->width > 0 && p->height > 0);
    FUZZ_CHECK(p->width <= 32768 && p->height <= 32768);
    FUZZ_CHECK(p->format == PixelFormatIYUV);
    const std::int64_t luma = std::int64_t{p->width} * p->height;
    FUZZ_CHECK(p->size >= luma + 2 * ((p->width + 1) / 2) * std::int64_t{(p->height + 1) / 2});
    // The sanitizer tells whether the whole block is there.
    volatile std::uint8_t sum = p->data[0];
    sum = sum + p->data[p->size - 1] + p->data[luma - 1];
}

void CheckSound(const std::uint8_t* data, std::int32_t length) {
    FUZZ_CHECK(length >= 0 && (length == 0 || data));
    if (length > 0) {
        volatile std::uint8_t sum = data[0];
        sum = sum + data[length - 1];
    }
}

// One decoding run of a few pictures and sound blocks, waited for with a bound.
class FirstFrames {
  public:
    explicit FirstFrames(const QByteArray& path) : decoder_(quillon_create_decoder(path)) {}
    ~FirstFrames() {
        if (decoder_)
            quillon_free_decoder(decoder_);
    }
    FirstFrames(const FirstFrames&) = delete;
    FirstFrames& operator=(const FirstFrames&) = delete;

    void Run(double from) {
        if (!decoder_)
            return;
        CodecOpenParams p{};
        p.version = 1;
        p.audio_wanted = 1;
        p.pixel_format = PixelFormatIYUV;
        p.on_media_info = [](void*, const CodecMediaInfo* info) {
            FUZZ_CHECK(info != nullptr);
            return true;
        };
        p.on_video = [](void* self, double start, double, Picture* picture) {
            FUZZ_CHECK(!std::isnan(start));
            CheckPicture(picture);
            return static_cast<FirstFrames*>(self)->Delivered();
        };
        p.on_audio = [](void* self, double start, double, std::uint8_t* data, std::int32_t length) {
            FUZZ_CHECK(!std::isnan(start));
            CheckSound(data, length);
            return static_cast<FirstFrames*>(self)->Delivered();
        };
        p.on_finished = [](void* self) { static_cast<FirstFrames*>(self)->Finished(); };
        p.context = this;
        if (decoder_->ops->Open(decoder_, &p) != 0)
            return;
        if (from > 0)
            decoder_->ops->SetRange(decoder_, from, -1);
        if (decoder_->ops->Prepare(decoder_) != 0 || decoder_->ops->Start(decoder_) != 0)
            return;
        std::unique_lock lock(mutex_);
        // A decoder that never ends its run is a finding: the abort keeps the input.
        FUZZ_CHECK(done_.wait_for(lock, kMostRunTime, [this] { return finished_; }));
        lock.unlock();
        decoder_->ops->Stop(decoder_);
    }

  private:
    bool Delivered() {
        std::lock_guard lock(mutex_);
        return ++delivered_ < kDeliveries;
    }
    void Finished() {
        std::lock_guard lock(mutex_);
        FUZZ_CHECK(!finished_);  // once per start
        finished_ = true;
        done_.notify_all();
    }

    CodecDecoder* decoder_;
    std::mutex mutex_;
    std::condition_variable done_;
    int delivered_ = 0;
    bool finished_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RouteLibraryLogs(TLibraryLogs::Silent);
    quillon_set_decoder_threads(1);
    g_folder = std::make_unique<QTemporaryDir>();
    FUZZ_CHECK(g_folder->isValid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = g_folder->filePath(QStringLiteral("source"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
                   static_cast<qint64>(size));
    }
    TVideoInfoReader reader(path);
    if (!reader.ReadBuiltIn())
        return 0;
    FUZZ_CHECK(std::isfinite(reader.duration) && reader.duration >= 0);
    FUZZ_CHECK(reader.videoCount >= 0 && reader.videoCount <= 16);
    FUZZ_CHECK(reader.audioCount >= 0 && reader.audioCount <= 16);
    for (int i = 0; i < reader.videoCount; ++i) {
        const CodecVideoEntry& v = reader.videoStreams[i];
        FUZZ_CHECK(v.width > 0 && v.width <= 32768 && v.height > 0 && v.height <= 32768);
        FUZZ_CHECK(v.frame_rate >= 0 && v.frame_rate <= 1000);
    }
    for (int i = 0; i < reader.audioCount; ++i)
        FUZZ_CHECK(reader.audioStreams[i].channels >= 0 && reader.audioStreams[i].channels <= 64);

    const QByteArray name = QFile::encodeName(path);
    FirstFrames(name).Run(0);
    if (reader.durationKnown && reader.duration > 0.5)
        FirstFrames(name).Run(reader.duration / 2);
    return 0;
}

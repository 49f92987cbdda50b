// Opens mutated copies of real media files and of playlists, for a few seconds each run, the way
// the engine opens sources: the media reader through both decoders, and the codec library's
// decoder for its first pictures and sound. Nothing may crash (run under the sanitizers too),
// report figures no source can have, fetch an address or write a file.
#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>

#include "backends/VideoInfoReader.h"
#include "quillon/quillon.h"
#include "support/HttpTestServer.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

constexpr int kBudgetMs = 4000;  // per decoder, each run

QByteArray Mutate(QByteArray bytes, std::mt19937& rng, const QByteArray& address) {
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < edits; ++i) {
        const qsizetype size = bytes.size();
        const qsizetype at = size ? static_cast<qsizetype>(rng() % size) : 0;
        switch (rng() % 6) {
            case 0:  // flip bits
                if (size)
                    bytes[at] = static_cast<char>(bytes[at] ^ (1 << (rng() % 8)));
                break;
            case 1:  // overwrite a run with one byte value
                for (qsizetype k = at; k < std::min(size, at + 1 + qsizetype(rng() % 8)); ++k)
                    bytes[k] = static_cast<char>(rng() % 2 ? 0xff : 0x00);
                break;
            case 2:  // delete a run
                bytes.remove(at, static_cast<qsizetype>(rng() % 64));
                break;
            case 3:  // truncate
                bytes.truncate(at + (size - at) / 2);
                break;
            case 4:  // duplicate a run
                bytes.insert(at, bytes.mid(static_cast<qsizetype>(rng() % (size + 1)), 256));
                break;
            default:  // a line naming another file or an address
                bytes.insert(at, rng() % 2 ? QByteArray("\nfile 'clip.avi'\n")
                                           : "\n#EXTINF:1,\n" + address + "\n");
                break;
        }
    }
    return bytes;
}

QList<QByteArray> Seeds(const QStringList& fixtures, const QByteArray& address) {
    QList<QByteArray> seeds;
    for (const QString& name : fixtures)
        seeds << TempDir::Read(Fixture(name));
    seeds << "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3,\n" + address + "\n#EXT-X-ENDLIST\n";
    seeds << ("ffconcat version 1.0\nfile '" + Fixture("clip.avi") + "'\n").toUtf8();
    return seeds;
}

// What a reader that answered may say.
void ExpectPlausible(const TVideoInfoReader& r) {
    EXPECT_TRUE(std::isfinite(r.duration) && r.duration >= 0);
    for (int i = 0; i < r.videoCount; ++i) {
        EXPECT_TRUE(r.videoStreams[i].width > 0 && r.videoStreams[i].width <= 32768);
        EXPECT_TRUE(r.videoStreams[i].height > 0 && r.videoStreams[i].height <= 32768);
        EXPECT_TRUE(r.videoStreams[i].frame_rate >= 0 && r.videoStreams[i].frame_rate <= 1000);
    }
    for (int i = 0; i < r.audioCount; ++i)
        EXPECT_TRUE(r.audioStreams[i].channels >= 0 && r.audioStreams[i].channels <= 64);
}

// Decodes the first pictures and sound of a file with the codec library, as the engine starts a
// conversion.
class FirstFrames {
  public:
    explicit FirstFrames(const QString& path) : decoder_(quillon_create_decoder(path.toUtf8())) {}
    ~FirstFrames() { quillon_free_decoder(decoder_); }

    void Run() {
        CodecOpenParams p{};
        p.version = 1;
        p.audio_wanted = 1;
        p.pixel_format = PixelFormatIYUV;
        p.on_video = [](void* self, double, double, Picture* picture) {
            EXPECT_NE(picture, nullptr);
            return ++static_cast<FirstFrames*>(self)->delivered_ < 8;
        };
        p.on_audio = [](void* self, double, double, uint8_t* data, int32_t length) {
            EXPECT_TRUE(length >= 0 && (length == 0 || data));
            return ++static_cast<FirstFrames*>(self)->delivered_ < 8;
        };
        p.on_finished = [](void* self) {
            auto* f = static_cast<FirstFrames*>(self);
            std::lock_guard lock(f->mutex_);
            f->finished_ = true;
            f->done_.notify_all();
        };
        p.context = this;
        if (decoder_->ops->Open(decoder_, &p) != 0 || decoder_->ops->Prepare(decoder_) != 0 ||
            decoder_->ops->Start(decoder_) != 0)
            return;
        std::unique_lock lock(mutex_);
        if (!done_.wait_for(lock, std::chrono::seconds(20), [this] { return finished_; }))
            ADD_FAILURE() << "decoding did not end";
        lock.unlock();
        decoder_->ops->Stop(decoder_);
    }

  private:
    CodecDecoder* decoder_;
    std::atomic<int> delivered_{0};
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
};

template <typename Open>
int FuzzFor(const QList<QByteArray>& seeds, const QStringList& names, const QByteArray& address,
            unsigned seed, Open open) {
    TempDir dir;
    std::mt19937 rng(seed);
    QElapsedTimer clock;
    clock.start();
    int rounds = 0;
    while (clock.elapsed() < kBudgetMs && !::testing::Test::HasFailure()) {
        const int pick = rounds % seeds.size();
        const QString path = dir.Write(names[pick], Mutate(seeds[pick], rng, address));
        open(path);
        QFile::remove(path);
        ++rounds;
    }
    return rounds;
}

}  // namespace

TEST(MediaFuzzTest, OpeningMutatedSources) {
    HttpTestServer server;
    TempDir work;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.Path());
    const QStringList fixtures{"clip.avi", "clip.mp4", "clip.mkv", "tone.mp3", "clip.flv"};
    const QByteArray address = server.Url("/more.ts").toEncoded();
    const QList<QByteArray> seeds = Seeds(fixtures, address);
    const QStringList names = fixtures + QStringList{"list.m3u8", "list.avi"};

    const int builtIn = FuzzFor(seeds, names, address, 11, [](const QString& path) {
        TVideoInfoReader reader(path);
        if (reader.Read(true, BuiltInOnly)) {
            ExpectPlausible(reader);
            FirstFrames(path).Run();
        }
    });
    // The graph gives a damaged media file its full opening time; lists and playlists, which are
    // what it must refuse, it recognises at once.
    const int lists = static_cast<int>(fixtures.size());
    const int directShow =
        FuzzFor(seeds.mid(lists), names.mid(lists), address, 12, [](const QString& path) {
            TVideoInfoReader reader(path);
            if (reader.Read(true, DirectShowOnly))
                ExpectPlausible(reader);
        });
    EXPECT_GT(builtIn, 0);
    EXPECT_GT(directShow, 0);
    RecordProperty("built_in_rounds", builtIn);
    RecordProperty("directshow_rounds", directShow);
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(QDir(work.Path()).isEmpty());
    QDir::setCurrent(previous);
}

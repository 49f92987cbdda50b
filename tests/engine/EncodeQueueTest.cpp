// The queue between decoding and encoding: everything put in comes out once, in order, whatever
// the encoder's pace; sound that follows on is joined, sound with a gap keeps its own time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/EncodeQueue.h"

using namespace reelcast;
using namespace std::chrono_literals;

namespace {

// What reached the sinks, in order: a picture's first byte, or a sound block's bytes and times.
struct Received {
    struct Block {
        double start, end;
        std::vector<uint8_t> bytes;
    };
    std::mutex lock;
    std::vector<int> order;  // picture tags, and -1 for each sound block
    std::vector<Block> sound;
    std::chrono::microseconds pace{0};

    TEncodeQueue::PictureSink Pictures() {
        return [this](double, double, Picture* picture) {
            std::this_thread::sleep_for(pace);
            std::lock_guard hold(lock);
            order.push_back(picture->data[0]);
            return true;
        };
    }
    TEncodeQueue::SoundSink Sound() {
        return [this](double start, double end, uint8_t* data, int length) {
            std::this_thread::sleep_for(pace);
            std::lock_guard hold(lock);
            order.push_back(-1);
            sound.push_back({start, end, std::vector<uint8_t>(data, data + length)});
            return true;
        };
    }
    std::vector<uint8_t> AllSound() {
        std::vector<uint8_t> all;
        for (const Block& b : sound)
            all.insert(all.end(), b.bytes.begin(), b.bytes.end());
        return all;
    }
};

Picture* Tagged(std::vector<uint8_t>& buffer, int tag) {
    static Picture picture;
    buffer.assign(16 * 16 * 3 / 2, static_cast<uint8_t>(tag));
    quillon_wrap_picture(&picture, buffer.data(), PixelFormatIYUV, 16, 16);
    return &picture;
}

// Blocks of 1152 stereo 16-bit samples at 44.1 kHz, numbered through their bytes.
constexpr int kSamples = 1152, kBlockBytes = kSamples * 4;
constexpr double kBlockSeconds = kSamples / 44100.0;

std::vector<uint8_t> Block(int index) {
    std::vector<uint8_t> bytes(kBlockBytes);
    for (int i = 0; i < kBlockBytes; ++i)
        bytes[i] = static_cast<uint8_t>(index * 7 + i);
    return bytes;
}

}  // namespace

TEST(EncodeQueueTest, EverythingComesOutOnceInOrder) {
    struct Case {
        const char* name;
        std::chrono::microseconds pace;  // of the encoder
        double gapEvery;                 // seconds added before every 5th block; 0: none
    } cases[] = {
        {"fast encoder", 0us, 0},
        {"slow encoder", 300us, 0},
        {"sound with gaps", 0us, 0.5},
        {"slow encoder, gaps", 300us, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Received got;
        got.pace = c.pace;
        std::vector<uint8_t> want;
        std::vector<double> wantStarts;  // of the blocks after a gap
        {
            TEncodeQueue queue(got.Pictures(), got.Sound());
            std::vector<uint8_t> buffer;
            double t = 0;
            std::vector<int> wantOrder;
            for (int i = 0; i < 200; ++i) {
                if (c.gapEvery > 0 && i % 5 == 0 && i > 0) {
                    t += c.gapEvery;
                    wantStarts.push_back(t);
                }
                const std::vector<uint8_t> block = Block(i);
                ASSERT_TRUE(queue.PutSound(t, t + kBlockSeconds, block.data(), kBlockBytes));
                want.insert(want.end(), block.begin(), block.end());
                t += kBlockSeconds;
                if (i % 10 == 9) {
                    ASSERT_TRUE(queue.PutPicture(t, t + 0.04, Tagged(buffer, i / 10)));
                }
            }
            std::atomic<bool> ended{false};
            queue.PutEnd([&] { ended = true; });
            queue.Drain();
            EXPECT_TRUE(ended);
        }
        EXPECT_EQ(got.AllSound(), want);
        // Pictures keep their places among the sound: picture k after the sound before it.
        int pictures = 0;
        for (int tag : got.order) {
            if (tag >= 0) {
                EXPECT_EQ(tag, pictures++);
            }
        }
        EXPECT_EQ(pictures, 20);
        // A block after a gap starts a block of its own, at its own time.
        for (double start : wantStarts) {
            bool found = false;
            for (const auto& b : got.sound)
                found = found || std::abs(b.start - start) < 1e-9;
            EXPECT_TRUE(found) << start;
        }
        for (const auto& b : got.sound) {
            EXPECT_NEAR(b.end - b.start, b.bytes.size() / 4 / 44100.0, 1e-6);
        }
    }
}

// Runs f on a thread of its own for at most five seconds; a queue that would hold it for ever is
// dropped, which lets it go. Whether f returned in time.
bool ReturnsInTime(TEncodeQueue& queue, const std::function<void()>& f) {
    std::atomic<bool> done{false};
    std::thread caller([&] {
        f();
        done = true;
    });
    for (int i = 0; i < 500 && !done; ++i)
        std::this_thread::sleep_for(10ms);
    const bool inTime = done;
    if (!inTime)
        queue.Drop();
    caller.join();
    return inTime;
}

// A little sound waits for more before the encoder is woken; a drain, an end or a block too big
// for what is left of the allowance takes it through at once.
TEST(EncodeQueueTest, SoundNeverWaitsForever) {
    Received got;
    TEncodeQueue queue(got.Pictures(), got.Sound());
    const std::vector<uint8_t> small = Block(1);
    ASSERT_TRUE(queue.PutSound(0, kBlockSeconds, small.data(), kBlockBytes));
    EXPECT_TRUE(ReturnsInTime(queue, [&] { queue.Drain(); }));
    EXPECT_EQ(got.AllSound(), small);

    // Larger than the whole allowance, behind a small block: both go.
    const std::vector<uint8_t> huge(TEncodeQueue::kSoundBytes + 4, 9);
    ASSERT_TRUE(queue.PutSound(1, 1 + kBlockSeconds, small.data(), kBlockBytes));
    EXPECT_TRUE(ReturnsInTime(queue, [&] {
        EXPECT_TRUE(queue.PutSound(5, 20, huge.data(), static_cast<int>(huge.size())));
    }));
    std::atomic<bool> ended{false};
    queue.PutEnd([&] { ended = true; });
    for (int i = 0; i < 500 && !ended; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(ended);
    std::lock_guard hold(got.lock);
    EXPECT_EQ(got.AllSound().size(), 2u * kBlockBytes + huge.size());
}

// A decoder that delivers sound and pictures on two threads, with an encoder slower than it at
// pictures (the graph's): the sound waits for the pictures instead of running to its end, where
// a split run would hold all of it at the next cut. The encoder takes its first pictures only
// once the sound is waiting in the queue, or has all gone in.
TEST(EncodeQueueTest, SoundOnAThreadOfItsOwnKeepsNearThePictures) {
    constexpr double kFrame = 0.04, kLength = 30;
    std::mutex lock;
    std::condition_variable changed;
    double attempting = -1, returned = -1;  // the sound block being put, the last one put
    bool soundDone = false;
    double encodedPicture = -1, lead = 0;
    TEncodeQueue queue(
        [&](double start, double, Picture*) {
            std::unique_lock hold(lock);
            changed.wait_for(hold, 20s, [&] {
                return soundDone || (attempting > start + 1 && attempting != returned);
            });
            encodedPicture = start;
            return true;
        },
        [&](double start, double, uint8_t*, int) {
            std::lock_guard hold(lock);
            lead = std::max(lead, start - std::max(encodedPicture, 0.0));
            return true;
        });
    std::vector<uint8_t> buffer;
    ASSERT_TRUE(queue.PutPicture(0, kFrame, Tagged(buffer, 0)));
    std::thread sound([&] {
        // Little sound a second, so that its share of the queue never stops it.
        const std::vector<uint8_t> block(160, 3);
        for (double t = 0; t < kLength; t += 0.1) {
            {
                std::lock_guard hold(lock);
                attempting = t;
            }
            changed.notify_all();
            const bool put = queue.PutSound(t, t + 0.1, block.data(), 160);
            std::lock_guard hold(lock);
            returned = t;
            if (!put)
                break;
        }
        std::lock_guard hold(lock);
        soundDone = true;
        changed.notify_all();
    });
    std::vector<uint8_t> own;
    for (int i = 1; i < static_cast<int>(kLength / kFrame); ++i)
        ASSERT_TRUE(queue.PutPicture(i * kFrame, (i + 1) * kFrame, Tagged(own, i & 0xff)));
    sound.join();
    queue.Drain();
    EXPECT_LT(lead, TEncodeQueue::kSoundLead + 1.0);
}

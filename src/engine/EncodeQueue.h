#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "quillon/quillon.h"

namespace reelcast {

// Decoded pictures and sound on their way to the encoder. The decoder's threads put copies in and
// go on decoding; one encoding thread of the queue's own takes them out in the order they came,
// so decoding and a single-threaded encoder each keep a core busy. The queue holds a few pictures
// and a little sound: a decoder that runs ahead waits in Put. Sound blocks that follow each other
// without a gap are joined, and the encoding thread is woken for sound only once a batch of it
// has gathered: a fast encoder would otherwise sleep and wake for every small block.
//
// Threads: Put* from decoder threads (pictures and sound may come on two at once), everything
// else from any thread but the encoding one. The sinks run on the encoding thread.
class TEncodeQueue {
  public:
    using PictureSink = std::function<bool(double start, double end, Picture* picture)>;
    using SoundSink = std::function<bool(double start, double end, uint8_t* data, int length)>;
    // The sound of a further track, numbered from 1.
    using TrackSink =
        std::function<bool(int track, double start, double end, uint8_t* data, int length)>;

    static constexpr int kPictures = 4;
    static constexpr int64_t kSoundBytes = 1 << 20;   // some seconds of any source's sound
    static constexpr int64_t kSoundBatch = 64 << 10;  // a fraction of a second
    // How far sound may run ahead of the pictures put in while pictures are still on their way
    // to the encoder. A decoder that delivers each stream on a thread of its own (the graph)
    // would otherwise decode the sound to its end while the pictures wait for the encoder, and a
    // split run holds all that sound at each cut until the pictures get there.
    static constexpr double kSoundLead = 2.0;
    // How long sound that is ahead waits for a picture when none is queued: a picture stream
    // that has ended, or that cannot go on before the sound does, holds it no longer.
    static constexpr std::chrono::milliseconds kPictureWait{500};

    TEncodeQueue(PictureSink pictures, SoundSink sound, TrackSink tracks = {});
    ~TEncodeQueue();  // drops what is queued and waits for the encoding thread
    TEncodeQueue(const TEncodeQueue&) = delete;
    TEncodeQueue& operator=(const TEncodeQueue&) = delete;

    // False: a sink refused something before, or the queue was dropped; the decoder is to stop
    // delivering. The caller's picture or data is copied before Put returns.
    [[nodiscard]] bool PutPicture(double start, double end, const Picture* picture);
    [[nodiscard]] bool PutSound(double start, double end, const uint8_t* data, int length);
    // Sound of further track (from 1); the sound of all tracks shares the allowance.
    [[nodiscard]] bool PutTrackSound(int track, double start, double end, const uint8_t* data,
                                     int length);
    // Runs then once everything put in so far has been through its sink (or dropped): on the
    // encoding thread, or here and now when nothing is waiting. A stop never drops it.
    void PutEnd(std::function<void()> then);
    // Returns when everything put in so far has been through its sink (or dropped).
    void Drain();
    // What is queued goes unencoded, a waiting Put returns false, and so does every Put until
    // Reopen: a stopped run's output is not kept anyway.
    void Drop();
    // A new run: accepts again, and forgets a refusal of the previous run.
    void Reopen();

  private:
    struct Item {
        double Start = 0, End = 0;
        Picture* Pic = nullptr;  // a picture, or sound in Sound
        std::vector<uint8_t> Sound;
        std::function<void()> Then;  // an end: neither picture nor sound
        int Track = 0;               // of the sound: 0 the first track
    };
    [[nodiscard]] bool Deliver(Item& item);
    [[nodiscard]] bool Put(Item item, std::unique_lock<std::mutex>& lock);
    bool Accepting() const { return !refused_ && !dropped_; }
    // Whether the encoding thread has reason to take what is queued. Lock held.
    [[nodiscard]] bool Ready() const;
    // Waits until room is true, the encoding thread working meanwhile. Lock held.
    template <typename Room>
    void WaitForRoom(std::unique_lock<std::mutex>& lock, Room room);
    // Whether sound starting then is to wait for the pictures to catch up. Lock held.
    [[nodiscard]] bool SoundAhead(double start) const;
    // Joins a block to the sound queued last when it follows on without a gap. Lock held.
    [[nodiscard]] bool JoinSound(int track, double start, double end, const uint8_t* data,
                                 int length);
    void Work();
    // A picture buffer of the queue's own, reused while the pictures keep their size. Lock held.
    Picture* SparePicture(int width, int height, int format);
    std::vector<uint8_t> SpareSound();  // lock held
    void Recycle(Item& item);           // lock held

    PictureSink pictureSink_;
    SoundSink soundSink_;
    TrackSink trackSink_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Item> items_;
    int pictures_ = 0;
    int64_t soundBytes_ = 0;
    double latestPicture_ = -1;      // the end of the latest picture of the run
    std::thread::id pictureThread_;  // the thread that put it
    bool picturesStalled_ = false;   // no picture came while sound waited for one
    int ends_ = 0;                   // queued end handlers
    int waiting_ = 0;                // callers waiting for room or for the queue to empty
    bool busy_ = false;              // the encoding thread is in a sink
    bool refused_ = false;           // a sink answered false
    bool dropped_ = false;
    bool quit_ = false;
    std::vector<Picture*> spare_;
    std::vector<std::vector<uint8_t>> spareSound_;
    std::thread worker_;  // started by the first Put
};

}  // namespace reelcast

#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "engine/SharedPicture.h"
#include "quillon/quillon.h"

namespace reelcast {

// What the main thread hears about the pictures encoded since its previous notice.
struct TEncodedPictures {
    int Count = 0;              // pictures encoded since the previous notice
    double Start = 0, End = 0;  // output times of the latest of them
    // A copy of the first picture encoded after WantPicture, otherwise null.
    TSharedPicture Latest;
};

// What the main thread hears about the sound blocks encoded since its previous notice.
struct TEncodedSound {
    int Blocks = 0;
    int64_t Bytes = 0;
    double Start = 0, End = 0;  // output times of the latest block
};

// Carries encoding progress from decoder threads to the main thread at the cost of a counter:
// at most one notice waits in the event queue, however fast pictures come, and a picture is
// copied only when the main thread has asked for one.
class TEncodedNotices {
  public:
    using PicturesHandler = std::function<void(const TEncodedPictures&)>;
    using SoundHandler = std::function<void(const TEncodedSound&)>;

    // Notices are delivered on the thread of context (the main thread).
    explicit TEncodedNotices(QObject* context) : context_(context) {}
    ~TEncodedNotices() = default;
    TEncodedNotices(const TEncodedNotices&) = delete;
    TEncodedNotices& operator=(const TEncodedNotices&) = delete;

    // Main thread. Null handlers switch the counting off.
    void SetHandlers(PicturesHandler pictures, SoundHandler sound);
    // Main thread: the next picture encoded is copied for the notice after it.
    void WantPicture() { pictureWanted_ = true; }
    // Main thread: hands over what is pending now, before the task's end is reported.
    void Flush();

    // Decoder threads.
    void PictureEncoded(const Picture* picture, double start, double end);
    void SoundEncoded(int length, double start, double end);

  private:
    void Post();

    QObject* context_;
    PicturesHandler onPictures_;  // main thread only
    SoundHandler onSound_;
    std::atomic<bool> countPictures_{false}, countSound_{false};
    std::atomic<bool> pictureWanted_{false};
    std::atomic<bool> posted_{false};

    std::mutex lock_;  // what is pending
    TEncodedPictures pictures_;
    TEncodedSound sound_;
    TSharedPicture copy_;  // made on the encoding thread, not yet handed over
};

}  // namespace reelcast

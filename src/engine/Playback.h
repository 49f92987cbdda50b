#pragma once

#include <QObject>
#include <atomic>
#include <memory>

#include "backends/DecoderBase.h"
#include "backends/PictureLook.h"
#include "engine/SharedPicture.h"

namespace reelcast {

class TVideoConvertTask;

// Plays one source in real time for a window that shows it (the edit window, the settings
// frame's preview): a decoder of its own for a copy of the task's source, decoder choice and
// streams, taken when it is made. Owned by the window; it converts nothing.
//
// Threads: make, call and destroy it on the main thread. What it tells arrives there through its
// signals, from the event loop: Began before the pictures of a start, at most one picture on its
// way at a time (a slow window sees fewer, never late ones), Ended once the decoding of a start
// has ended.
class TPlayback : public QObject {
    Q_OBJECT
  public:
    explicit TPlayback(const TVideoConvertTask& source, QObject* parent = nullptr);
    ~TPlayback() override;

    // Plays on from a pause, or from the start once stopped or at the end. False when the
    // decoder could not start.
    [[nodiscard]] bool Play();
    void Pause();
    void Stop();
    [[nodiscard]] bool Playing();
    [[nodiscard]] bool Paused();
    [[nodiscard]] bool Stopped();
    double Position();
    void SetPosition(double seconds);
    void SetVolume(int percent);
    double Duration() const;
    const TVideoConvertTask& Source() const { return *source_; }
    // The shape of the source's pixels, known from Began on.
    TRatio SourceAspect() const { return aspect_; }
    // The latest picture shown; null before the first.
    const TSharedPicture& Latest() const { return latest_; }

  signals:
    void Began(int width, int height, int pixelFormat);
    void PictureDecoded(const reelcast::TSharedPicture& picture);
    void Ended();

  private:
    DecoderBase& Decoder();

    std::unique_ptr<TVideoConvertTask> source_;
    std::unique_ptr<DecoderBase> decoder_;
    std::atomic<bool> inFlight_{false};  // a picture is on its way to the main thread
    TSharedPicture latest_;
    TRatio aspect_;
};

}  // namespace reelcast

#pragma once

// Sound of a preview on the default output device through SDL2; silent, and still usable, where
// the machine has none. Callable from any thread: the decoder thread queues and closes while the
// main thread pauses and resumes.
#include <SDL2/SDL.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace quillon {

struct SdlCalls;

class AudioOutput {
  public:
    AudioOutput() = default;
    ~AudioOutput() { Close(); }
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // False when no device could be opened; the other calls then do nothing.
    bool Open(int rate, int channels);
    void Close();
    // 16-bit interleaved samples, scaled by volume (0 to 100).
    void Queue(const uint8_t* data, int length, int volume);
    double QueuedSeconds() const;
    void Pause(bool paused);
    void Clear();

  private:
    void CloseLocked();

    mutable std::mutex lock_;        // every member below
    const SdlCalls* sdl_ = nullptr;  // set by an Open that got as far as SDL
    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
    int bytesPerSecond_ = 0;
    std::vector<int16_t> scratch_;
};

}  // namespace quillon

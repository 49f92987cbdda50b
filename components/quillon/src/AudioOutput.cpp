#include "AudioOutput.h"

#include <algorithm>
#include <cstring>

namespace quillon {

bool AudioOutput::Open(int rate, int channels) {
    Close();
    if (rate <= 0 || channels <= 0 || channels > 8)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 2048;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!device_) {
        Close();
        return false;
    }
    bytesPerSecond_ = rate * channels * 2;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioOutput::Close() {
    if (device_)
        SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (subsystem_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
}

void AudioOutput::Queue(const uint8_t* data, int length, int volume) {
    if (!device_ || length <= 0)
        return;
    const size_t samples = static_cast<size_t>(length) / 2;
    scratch_.resize(samples);
    std::memcpy(scratch_.data(), data, samples * 2);
    if (volume < 100) {
        const int v = std::clamp(volume, 0, 100);
        for (int16_t& s : scratch_)
            s = static_cast<int16_t>(s * v / 100);
    }
    SDL_QueueAudio(device_, scratch_.data(), static_cast<Uint32>(samples * 2));
}

double AudioOutput::QueuedSeconds() const {
    if (!device_ || !bytesPerSecond_)
        return 0;
    return static_cast<double>(SDL_GetQueuedAudioSize(device_)) / bytesPerSecond_;
}

void AudioOutput::Pause(bool paused) {
    if (device_)
        SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioOutput::Clear() {
    if (device_)
        SDL_ClearQueuedAudio(device_);
}

}  // namespace quillon

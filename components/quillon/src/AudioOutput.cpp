/*
 * Plays 16-bit sound by pushing it into SDL's own queue, through function pointers looked up at
 * run time. Open takes the audio subsystem and then a device, Queue scales and appends samples,
 * and QueuedSeconds turns the bytes still waiting into time. The public methods hold lock_
 * throughout, and a zero device_ turns those that need a device into no-ops.
 */
#include "AudioOutput.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace quillon {

// SDL and the sound servers it brings are loaded by the first preview that plays sound, not by
// every program that links this library.
struct SdlCalls {
    // The types come from SDL's header, so calls are checked by the compiler without linking the
    // library.
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_QueueAudio) QueueAudio = nullptr;
    decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize = nullptr;
    decltype(&SDL_ClearQueuedAudio) ClearQueuedAudio = nullptr;
};

namespace {

template <typename F>
bool Bind(void* library, const char* name, F& call) {
    call = reinterpret_cast<F>(dlsym(library, name));
    return call != nullptr;
}

// Null where SDL cannot be loaded: the preview is silent then. Once loaded it stays, as SDL's
// threads may outlive a device.
const SdlCalls* Sdl() {
    // Initialised once, even with several threads calling; a failed load is remembered too and not
    // tried again.
    static const SdlCalls* const calls = []() -> const SdlCalls* {
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        static SdlCalls c;
        // All or nothing: one missing symbol gives null, so callers need not test single pointers.
        if (Bind(library, "SDL_InitSubSystem", c.InitSubSystem) &&
            Bind(library, "SDL_QuitSubSystem", c.QuitSubSystem) &&
            Bind(library, "SDL_OpenAudioDevice", c.OpenAudioDevice) &&
            Bind(library, "SDL_CloseAudioDevice", c.CloseAudioDevice) &&
            Bind(library, "SDL_PauseAudioDevice", c.PauseAudioDevice) &&
            Bind(library, "SDL_QueueAudio", c.QueueAudio) &&
            Bind(library, "SDL_GetQueuedAudioSize", c.GetQueuedAudioSize) &&
            Bind(library, "SDL_ClearQueuedAudio", c.ClearQueuedAudio))
            return &c;
        dlclose(library);
        return nullptr;
    }();
    return calls;
}

}  // namespace

bool AudioOutput::Open(int rate, int channels) {
    std::lock_guard lock(lock_);
    // Not Close(): lock_ is already held and is not recursive.
    CloseLocked();
    if (rate <= 0 || channels <= 0 || channels > 8)
        return false;
    sdl_ = Sdl();
    if (!sdl_ || sdl_->InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    // Set only after a successful init, so that CloseLocked gives back exactly what was taken.
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 2048;
    // No callback selects SDL's queue mode; with no changes allowed, SDL converts from the
    // requested format itself, so bytesPerSecond_ holds for any hardware.
    device_ = sdl_->OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!device_) {
        CloseLocked();
        return false;
    }
    // Two bytes a sample: 48000 Hz stereo gives 192000.
    bytesPerSecond_ = rate * channels * 2;
    // SDL opens a device paused.
    sdl_->PauseAudioDevice(device_, 0);
    return true;
}

void AudioOutput::Close() {
    std::lock_guard lock(lock_);
    CloseLocked();
}

// The caller holds lock_. The device goes before its subsystem, and the resets make a second call
// harmless.
void AudioOutput::CloseLocked() {
    if (device_)
        sdl_->CloseAudioDevice(device_);
    device_ = 0;
    if (subsystem_)
        sdl_->QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
}

void AudioOutput::Queue(const uint8_t* data, int length, int volume) {
    std::lock_guard lock(lock_);
    if (!device_ || length <= 0)
        return;
    // An odd last byte is dropped: 7 bytes give 3 samples.
    const size_t samples = static_cast<size_t>(length) / 2;
    scratch_.resize(samples);
    std::memcpy(scratch_.data(), data, samples * 2);
    if (volume < 100) {
        const int v = std::clamp(volume, 0, 100);
        // The product is an int, so it cannot overflow: -32768 at 50 gives -16384.
        for (int16_t& s : scratch_)
            s = static_cast<int16_t>(s * v / 100);
    }
    // SDL copies the samples, so scratch_ can be reused at once.
    sdl_->QueueAudio(device_, scratch_.data(), static_cast<Uint32>(samples * 2));
}

double AudioOutput::QueuedSeconds() const {
    std::lock_guard lock(lock_);
    if (!device_ || !bytesPerSecond_)
        return 0;
    return static_cast<double>(sdl_->GetQueuedAudioSize(device_)) / bytesPerSecond_;
}

void AudioOutput::Pause(bool paused) {
    std::lock_guard lock(lock_);
    if (device_)
        sdl_->PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioOutput::Clear() {
    std::lock_guard lock(lock_);
    if (device_)
        sdl_->ClearQueuedAudio(device_);
}

}  // namespace quillon

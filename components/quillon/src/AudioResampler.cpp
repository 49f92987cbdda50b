// AudioResampler: 16-bit interleaved PCM from one rate and channel count to another.
#include <new>
#include <vector>

#include "Av.h"
#include "quillon/quillon.h"

namespace quillon {
namespace {

// The output buffer is reused by each Resample, so a pointer from OutputBuffer holds only until
// the next call, which may move it.
struct Resampler : AudioResampler {
    SwrPtr swr;
    int inChannels = 0, inRate = 0, outChannels = 0, outRate = 0;
    std::vector<uint8_t> output;
};

Resampler* Self(AudioResampler* p) {
    return static_cast<Resampler*>(p);
}

uint8_t Configure(AudioResampler* p, int32_t inChannels, int32_t inRate, int32_t outChannels,
                  int32_t outRate) {
    Resampler* r = Self(p);
    // Dropped before the checks, so after a failed Configure Resample returns 0 instead of using
    // old settings.
    r->swr.reset();
    if (inChannels < 1 || inChannels > 64 || outChannels < 1 || outChannels > 64 || inRate < 1 ||
        outRate < 1)
        return 1;
    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, inChannels);
    r->swr = MakeS16Resampler(inLayout, AV_SAMPLE_FMT_S16, inRate, outChannels, outRate);
    av_channel_layout_uninit(&inLayout);
    if (!r->swr)
        return 2;
    r->inChannels = inChannels;
    r->inRate = inRate;
    r->outChannels = outChannels;
    r->outRate = outRate;
    return 0;
}

int32_t Resample(AudioResampler* p, const uint8_t* buffer, int32_t length) {
    Resampler* r = Self(p);
    if (!r->swr || length < 0 || (length > 0 && !buffer))
        return 0;
    // Counts whole frames: 10 bytes of stereo make 2 frames, and the last 2 bytes are ignored.
    const int inSamples = length / (2 * r->inChannels);
    // An upper bound that includes samples held back from earlier calls.
    const int capacity = swr_get_out_samples(r->swr.get(), inSamples);
    if (capacity <= 0)
        return 0;
    r->output.resize(static_cast<size_t>(capacity) * 2 * r->outChannels);
    uint8_t* out = r->output.data();
    const uint8_t* in = buffer;
    // Null input drains what the resampler still holds, so a length of 0 at the end fetches the
    // tail.
    const int produced =
        swr_convert(r->swr.get(), &out, capacity, inSamples ? &in : nullptr, inSamples);
    // The result is in bytes and can be less than the buffer's size.
    return produced > 0 ? produced * 2 * r->outChannels : 0;
}

uint8_t* OutputBuffer(AudioResampler* p) {
    return Self(p)->output.data();
}

constexpr AudioResamplerOps kOps = {Configure, Resample, OutputBuffer};

}  // namespace
}  // namespace quillon

using namespace quillon;

extern "C" {

AudioResampler* quillon_create_audio_resampler(void) {
    auto* r = new (std::nothrow) Resampler{};
    if (r)
        r->ops = &kOps;
    return r;
}

void quillon_free_audio_resampler(AudioResampler* resampler) {
    // Cast back to the allocated type, so the resampler and buffer go too.
    delete static_cast<Resampler*>(resampler);
}

}  // extern "C"

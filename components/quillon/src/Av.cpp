/*
 * Keeps two process-wide settings in atomics, written by the C functions at the end and read
 * through the accessors, and builds resamplers to 16-bit sound. MakeS16Resampler allocates, sets
 * the downmix levels and only then initialises, since swr_init computes the mixing matrix from
 * them.
 */
#include "Av.h"

#include <algorithm>
#include <atomic>
#include <cmath>

extern "C" {
#include <libavutil/opt.h>
}

#include "quillon/quillon.h"

namespace quillon {

namespace {
std::atomic<int> decoderThreads{0};
// Set from a signal handler: it must not take a lock.
std::atomic<bool> readsInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

bool ReadsInterrupted() {
    // Relaxed is enough: the flag publishes no other data.
    return readsInterrupted.load(std::memory_order_relaxed);
}

int DecoderThreads() {
    return decoderThreads;
}

bool SetStandardDownmix(SwrContext* swr) {
    constexpr double kMinus3dB = M_SQRT1_2;
    return swr && av_opt_set_double(swr, "center_mix_level", kMinus3dB, 0) >= 0 &&
           av_opt_set_double(swr, "surround_mix_level", kMinus3dB, 0) >= 0 &&
           av_opt_set_double(swr, "lfe_mix_level", 0, 0) >= 0;
}

SwrPtr MakeS16Resampler(const AVChannelLayout& inLayout, AVSampleFormat inFormat, int inRate,
                        int outChannels, int outRate) {
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, outChannels);
    SwrContext* raw = nullptr;
    const int rc =
        swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, outRate,
                            const_cast<AVChannelLayout*>(&inLayout), inFormat, inRate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    // Owned before the checks, so each failure return frees it.
    SwrPtr swr(raw);
    if (rc < 0 || !swr || !SetStandardDownmix(swr.get()) || swr_init(swr.get()) < 0)
        return nullptr;
    return swr;
}

}  // namespace quillon

extern "C" void quillon_interrupt_reads(void) {
    quillon::readsInterrupted.store(true, std::memory_order_relaxed);
}

extern "C" void quillon_set_decoder_threads(int32_t threads) {
    // Negative counts become 0.
    quillon::decoderThreads = std::max(0, threads);
}

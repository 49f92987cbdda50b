// Decodes a file to IYUV through libquillon as fast as it goes, audio included; prints the count.
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "quillon/quillon.h"

namespace {
// Shared by main and the decoder's worker thread. Only finished is guarded by the mutex; main
// reads the two totals after it has seen finished set, when delivery is over.
struct Counts {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    long frames = 0;
    long long audioBytes = 0;
};
bool OnVideo(void* c, double, double, Picture*) {
    ++static_cast<Counts*>(c)->frames;
    return true;
}
bool OnAudio(void* c, double, double, uint8_t*, int32_t length) {
    static_cast<Counts*>(c)->audioBytes += length;
    return true;
}
void OnFinished(void* c) {
    auto* counts = static_cast<Counts*>(c);
    std::lock_guard lock(counts->mutex);
    counts->finished = true;
    counts->done.notify_all();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    Counts counts;
    CodecDecoder* d = quillon_create_decoder(argv[1]);
    CodecOpenParams params{};
    // Version 1 leaves video_wanted unheard, so its zero here does not turn the pictures off.
    params.version = 1;
    params.audio_wanted = 1;
    params.pixel_format = PixelFormatIYUV;
    params.on_video = OnVideo;
    params.on_audio = OnAudio;
    params.on_finished = OnFinished;
    params.context = &counts;
    // Each operation returns 0 for success, so the chain stops at the first one that fails.
    if (d->ops->Open(d, &params) || d->ops->Prepare(d) || d->ops->Start(d)) {
        std::fprintf(stderr, "cannot decode %s\n", argv[1]);
        quillon_free_decoder(d);
        return 1;
    }
    {
        std::unique_lock lock(counts.mutex);
        // The predicate covers a finish that came before this wait began, as well as spurious
        // wake-ups.
        counts.done.wait(lock, [&] { return counts.finished; });
    }
    quillon_free_decoder(d);
    std::printf("%ld frames, %lld audio bytes\n", counts.frames, counts.audioBytes);
    return 0;
}

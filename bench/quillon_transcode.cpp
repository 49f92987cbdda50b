// Transcodes a file through libquillon's decoder and encoder, the way the engine drives them.
// Usage: quillon_transcode INPUT OUTPUT FORMAT VCODEC VBITRATE ACODEC ABITRATE [KEY=VALUE...]
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "quillon/quillon.h"

namespace {
// Passed to the callbacks as their context. The encoder is only borrowed here; main creates and
// frees it.
struct Job {
    CodecEncoder* encoder = nullptr;
    std::mutex mutex;  // the engine serialises the encoder's calls the same way
    std::condition_variable done;
    bool finished = false;
    bool failed = false;
};
bool OnVideo(void* c, double start, double, Picture* p) {
    auto* job = static_cast<Job*>(c);
    std::lock_guard lock(job->mutex);
    if (job->encoder->ops->EncodeVideo(job->encoder, p, start) != 0)
        job->failed = true;
    // Failure is latched: after one refused picture or sound block, both callbacks answer false,
    // which stops delivery.
    return !job->failed;
}
bool OnAudio(void* c, double start, double, uint8_t* data, int32_t length) {
    auto* job = static_cast<Job*>(c);
    std::lock_guard lock(job->mutex);
    if (job->encoder->ops->EncodeAudio(job->encoder, data, length, start) != 0)
        job->failed = true;
    return !job->failed;
}
// Comes after a stopped delivery too, so main's wait also ends when encoding failed; failed alone
// tells the two cases apart.
void OnFinished(void* c) {
    auto* job = static_cast<Job*>(c);
    std::lock_guard lock(job->mutex);
    job->finished = true;
    job->done.notify_all();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 8) {
        std::fprintf(stderr, "usage: %s IN OUT FORMAT VCODEC VBITRATE ACODEC ABITRATE [K=V...]\n",
                     argv[0]);
        return 2;
    }
    Job job;
    CodecDecoder* d = quillon_create_decoder(argv[1]);
    CodecOpenParams params{};
    params.version = 1;
    params.audio_wanted = 1;
    params.pixel_format = PixelFormatIYUV;
    params.on_video = OnVideo;
    params.on_audio = OnAudio;
    params.on_finished = OnFinished;
    params.context = &job;
    CodecMediaInfo info;
    if (d->ops->Open(d, &params) || d->ops->GetInfo(d, &info) || d->ops->Prepare(d)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    CodecEncoder* e = quillon_create_encoder(argv[2]);
    // Must be set before Start, since the callbacks use the pointer without a null check.
    job.encoder = e;
    const CodecVideoEntry& v = info.video[0];
    const CodecAudioEntry& a = info.audio[0];
    // Output and source sizes are the same, with no margins or padding, and the source format
    // matches what the decoder delivers. Rate and channels of 0 keep those of the source.
    bool ok = e->ops->SetFormat(e, argv[3]) == 0 &&
              e->ops->SetVideo(e, v.width, v.height, std::atoi(argv[5]), v.frame_rate, v.width,
                               v.height, PixelFormatIYUV, 0, 0, 0, 0, 0, 0, 0, 0) == 0 &&
              e->ops->SetVideoCodec(e, argv[4]) == 0 && e->ops->SetAudioCodec(e, argv[6]) == 0 &&
              e->ops->SetAudio(e, 0, 0, std::atoi(argv[7]), a.sample_rate, a.channels) == 0;
    // Splits at the first equals sign: "a=b=c" sets option a to "b=c". An argument without one, or
    // a refused option, ends the loop with ok false.
    for (int i = 8; ok && i < argc; ++i) {
        const std::string kv = argv[i];
        const size_t eq = kv.find('=');
        ok = eq != std::string::npos &&
             e->ops->SetOption(e, kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str()) == 0;
    }
    // Begin comes before Start because pictures may reach the encoder as soon as the decoder runs.
    if (!ok || e->ops->Begin(e) != 0 || d->ops->Start(d) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    {
        std::unique_lock lock(job.mutex);
        job.done.wait(lock, [&] { return job.finished; });
    }
    quillon_free_decoder(d);
    // End is called even after a failed encode, but the exit code is 0 only when both went well.
    const bool ended = e->ops->End(e) == 0;
    quillon_free_encoder(e);
    return ended && !job.failed ? 0 : 1;
}

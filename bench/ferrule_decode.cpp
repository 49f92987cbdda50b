// Decodes a file to I420 through Ferrule as fast as it goes (free-run, no renderers).
#include <QCoreApplication>

#include <atomic>
#include <cstdio>

#include "ferrule/ferrule.h"

namespace {
std::atomic<long> frames{0};
std::atomic<bool> stopped{false};
uint8_t OnVideo(void*, double, double, uint8_t*, int32_t) {
    ++frames;
    return 1;
}
void OnStopped(void*) {
    stopped = true;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // its event loop notices the end of the file
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const uint32_t h = DS_CreateFerruleHandle();
    DecoderParameters p{};
    p.purpose = 1;
    p.open_now = 1;
    p.file_name = argv[1];
    p.deliver_video = 1;
    p.free_run = 1;
    p.video_formats[0] = 5;
    p.video_format_count = 1;
    p.on_video_sample = OnVideo;
    p.on_stopped = OnStopped;
    if (!DS_SetFerruleParameters(h, &p) || !DS_StartDecode(h)) {
        std::fprintf(stderr, "cannot decode %s\n", argv[1]);
        return 1;
    }
    while (!stopped)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    DS_FreeFerruleHandle(h);
    std::printf("%ld frames\n", frames.load());
    return 0;
}

#include "engine/SourceBorders.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <mutex>

#include "engine/ConvertTask.h"
#include "engine/PictureImages.h"
#include "engine/SharedPicture.h"
#include "engine/SourceDecoder.h"

namespace reelcast {

namespace {

// Where in the source the pictures are taken, in parts of its length.
constexpr double kPlaces[] = {0.15, 0.35, 0.5, 0.65, 0.85};
// A damaged file may never deliver a picture nor end.
constexpr int kWaitMs = 10000;

// The first picture from seconds on; null when none came.
TSharedPicture PictureAt(const TVideoConvertTask& task, double seconds) {
    std::unique_ptr<DecoderBase> decoder = MakeDecoder(task);
    if (!decoder)
        return {};
    std::mutex lock;
    TSharedPicture taken;
    std::atomic<bool> ended{false};
    decoder->SetCallbacks([](const DecodedStreamInfo*) { return true; },
                          [&](double, double, Picture* picture) {
                              std::lock_guard guard(lock);
                              if (!taken && picture)
                                  taken = SharePicture(*picture);
                              return false;  // one is all that is needed
                          },
                          [](double, double, uint8_t*, int) { return true; },
                          [&] { ended = true; });
    decoder->SetDecodeRange(seconds, -1);
    if (!decoder->StartDecode())
        return {};
    QElapsedTimer clock;
    clock.start();
    while (!ended && clock.elapsed() < kWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::lock_guard guard(lock);
        if (taken)
            break;
    }
    if (!ended)
        (void)decoder->Stop();  // the end notice follows, or the decoder goes with it
    decoder.reset();
    std::lock_guard guard(lock);
    return taken;
}

}  // namespace

std::optional<TEdges> FindSourceBorders(const TVideoConvertTask& task) {
    const double length = task.SourceDuration();
    std::optional<TEdges> shared;
    for (const double place : kPlaces) {
        TEdges found;
        if (!DetectBorders(PictureAt(task, length > 0 ? place * length : 0), found))
            continue;
        if (!shared) {
            shared = found;
            continue;
        }
        shared->Left = std::min(shared->Left, found.Left);
        shared->Top = std::min(shared->Top, found.Top);
        shared->Right = std::min(shared->Right, found.Right);
        shared->Bottom = std::min(shared->Bottom, found.Bottom);
    }
    return shared;
}

}  // namespace reelcast

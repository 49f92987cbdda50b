/*
 * Runs one source file through a decoder that is made on first use and replaced for every
 * conversion or segment. Convert and ConvertSegment follow one path: drop the old decoder, make a
 * new one, fill the cached stream facts, install the handlers, then start. State queries such as
 * IsPaused go through GetDecoder, so merely asking creates a decoder when there is none. Progress
 * combines the decoder's position with the task's checked segments.
 */
#include "engine/VideoConvertController.h"

#include <algorithm>
#include <cmath>

#include "backends/VideoInfoReader.h"
#include "engine/ConvertTask.h"
#include "engine/SourceDecoder.h"

namespace reelcast {

// VideoInfo points into the task, so the task has to outlive this controller.
TVideoConvertController::TVideoConvertController(TVideoConvertTask* task)
    : TConvertController(task), Source(task), VideoInfo(&task->VideoInfo) {}

TVideoConvertController::~TVideoConvertController() {
    // Stop reaches the decoder through GetDecoder, which would otherwise make one here just to
    // stop it.
    if (Decoder)
        Stop();
    FreeDecoder();
}

DecoderBase* TVideoConvertController::GetDecoder() {
    if (!Decoder)
        Decoder = MakeDecoder(*Source);
    return Decoder.get();
}

void TVideoConvertController::FreeDecoder() {
    Decoder.reset();
}

bool TVideoConvertController::Convert() {
    FreeDecoder();
    DecoderBase* d = GetDecoder();
    GetSourceStreamInfo();  // made here: the decoder threads only read it
    InstallWholeFileHandlers(*d);
    return d->StartDecode();
}

bool TVideoConvertController::ConvertSegment(const TSplitSegment& segment) {
    FreeDecoder();
    DecoderBase* d = GetDecoder();
    GetSourceStreamInfo();
    InstallSegmentHandlers(*d);
    d->SetDecodeRange(segment.StartTime, segment.EndTime);
    return d->StartDecode();
}

DecoderBase* TVideoConvertController::FreshDecoder() {
    FreeDecoder();
    DecoderBase* d = GetDecoder();
    GetSourceStreamInfo();
    return d;
}

void TVideoConvertController::Stop() {
    StopRequested = true;
    DropQueued();  // a decoder waiting for room in the queue hears the stop at once
    GetDecoder()->Stop();
}

bool TVideoConvertController::IsConverting() {
    return GetDecoder()->GetState() == DecoderDecoding;
}
bool TVideoConvertController::IsPaused() {
    return GetDecoder()->GetState() == DecoderPaused;
}
bool TVideoConvertController::IsStopped() {
    return GetDecoder()->GetState() == DecoderStopped;
}
void TVideoConvertController::Pause() {
    GetDecoder()->Pause();
}

bool TVideoConvertController::Resume() {
    return IsPaused() ? GetDecoder()->StartDecode() : true;
}

double TVideoConvertController::GetPosition() {
    double seconds = 0;
    GetDecoder()->GetPosition(&seconds);
    return seconds;
}

double TVideoConvertController::GetDuration() {
    return VideoInfo->duration;
}

SourceStreamInfo TVideoConvertController::GetSourceStreamInfo() {
    // The flag outlives FreeDecoder, so a replaced decoder does not lead to the streams being
    // chosen again.
    if (StreamInfoCached)
        return StreamInfo;
    DecoderBase* d = GetDecoder();
    // Pictures, when there are none, keep the format the pipeline works in.
    StreamInfo = ChosenStreams(
        VideoInfo->videoStreams, VideoInfo->videoCount, d->GetVideoStream(),
        VideoInfo->audioStreams, VideoInfo->audioCount, d->GetAudioStream(),
        VideoInfo->videoCount > 0 ? int32_t{VideoInfo->pixelFormat} : int32_t{PixelFormatIYUV},
        VideoInfo->videoLooks);
    StreamInfoCached = true;
    return StreamInfo;
}

TConvertController::TSourceState TVideoConvertController::CurrentSource() {
    TSourceState s;
    s.Path = VideoInfo->Path();
    s.KnownDuration =
        VideoInfo->durationKnown && VideoInfo->duration > 0 ? VideoInfo->duration : -1;
    // Decoder is tested directly because GetDecoder would create one; without a decoder the source
    // counts as not shrunk.
    s.Shrank = Decoder && Decoder->SourceShrank();
    return s;
}

double TVideoConvertController::TotalSeconds() {
    return Task->SplitInfo.TotalDuration();
}

// Sums the checked segments before the current one and adds how far the decoder is into it. With
// checked segments 0-10 s and 20-30 s, an unchecked one between them and position 25, the result
// is 10 + 25 - 20 = 15.
double TVideoConvertController::ConvertedSeconds() {
    const TSplitInfo& split = Task->SplitInfo;
    const double position = GetPosition();
    if (!split.UsesSegments())
        return position;
    const int index = SegmentIndex;
    double done = 0;
    for (int i = 0; i < index && i < static_cast<int>(split.Segments.size()); ++i)
        if (split.Segments[i]->Checked)
            done += split.SegmentDuration(i);
    double start = 0;
    if (index < static_cast<int>(split.Segments.size()))
        start = std::max(0.0, split.Segments[index]->StartTime);
    return done + position - start;
}

}  // namespace reelcast

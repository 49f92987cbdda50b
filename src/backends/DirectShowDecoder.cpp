/*
 * Runs a Ferrule graph behind a numeric handle, 0 standing for none, and turns its C callbacks
 * into those of DecoderBase. StartDecode and StartPreview create the handle, set it up from
 * Parameters and start it; Release stops and frees it. Ferrule gets this object as the callback
 * context, and the static adapters cast it back, so the object has to outlive the handle.
 * MediaInfoAdapter stores the picture size and format, which VideoAdapter needs for every picture
 * after it.
 */
#include "backends/DirectShowDecoder.h"

#include "backends/LibraryLog.h"
#include "backends/VideoInfoReader.h"
#include "core/ProductInfo.h"
#include "core/ShellHelpers.h"

namespace reelcast {

DirectShowDecoder::~DirectShowDecoder() {
    Release();
}

void DirectShowDecoder::Release() {
    if (!handle_)
        return;
    static_cast<void>(DS_Stop(handle_));  // freeing the handle ends a run that would not stop
    DS_FreeFerruleHandle(handle_);
    // Zero marks the graph as gone for every method that tests handle_, and makes a second Release
    // do nothing.
    handle_ = 0;
}

DecoderParameters DirectShowDecoder::Parameters(bool decode) {
    // A member, not a local: file_name points into these bytes after this method has returned.
    path_ = inputPath_.toUtf8();
    DecoderParameters p{};
    p.purpose = decode;
    p.open_now = 1;
    p.file_name = path_.constData();
    p.deliver_video = 1;
    p.deliver_audio = decode ? !noAudio_ : 1;
    p.keep_video_renderer = 0;
    p.keep_audio_renderer = decode ? 0 : 1;
    p.free_run = decode;
    // The count set below has to match the number of entries in this list.
    const int32_t formats[] = {PixelFormatIYUV, PixelFormatYV12, PixelFormatYUY2, PixelFormatRGB32};
    std::copy(std::begin(formats), std::end(formats), p.video_formats);
    p.video_format_count = 4;
    p.on_started = OnMediaInfo ? MediaInfoAdapter : nullptr;
    // Left null where no callback is set, because VideoAdapter calls the std::function untested
    // and an empty one would throw. Callbacks set after this point do not reach the graph if they
    // were empty here.
    p.on_video_sample = OnVideoFrame ? VideoAdapter : nullptr;
    p.on_audio_sample = decode && OnAudioSamples ? AudioAdapter : nullptr;
    p.on_stopped = decode && OnFinished ? StoppedAdapter : nullptr;
    p.context = this;
    return p;
}

bool DirectShowDecoder::StartDecode() {
    if (!IsRegularFile(inputPath_))
        return false;
    if (handle_) {
        // A running graph is left alone and a paused one resumes on the same handle, with the
        // range and track it was opened with. In other states a new graph is built below.
        const int32_t state = DS_GetState(handle_);
        if (state == DSStateRunning)
            return true;
        if (state == DSStatePaused)
            return DS_StartDecode(handle_) != 0;
    }
    Release();
    // Noted before the file is opened, so that SourceShrank compares with the size at the start.
    NoteSourceSize();
    RouteGstreamerDecoderLogs();
    handle_ = DS_CreateFerruleHandle();
    if (!handle_)
        return false;
    // Both are kept for the open and answer false before it.
    static_cast<void>(DS_SetDisplayWindow(handle_, 0));
    static_cast<void>(DS_SetDecodeRange(handle_, rangeStart_, rangeEnd_));
    const DecoderParameters p = Parameters(true);
    report_ = DSDeliveryReport{};
    if (!DS_SetAudioStream(handle_, audioStream_) || !DS_SetFerruleParameters(handle_, &p)) {
        // Which streams the file holds that no decoder reads.
        if (!DS_GetDeliveryReport(handle_, &report_))
            report_ = DSDeliveryReport{};
        // Comes after the report is read, since the report is asked of the handle that is freed
        // here.
        Release();
        return false;
    }
    previewing_ = false;
    return DS_StartDecode(handle_);
}

bool DirectShowDecoder::StartPreview(uintptr_t) {
    if (!IsRegularFile(inputPath_))
        return false;
    MyCursor busy;
    if (!handle_) {
        RouteGstreamerDecoderLogs();
        handle_ = DS_CreateFerruleHandle();
        if (!handle_)
            return false;
        const DecoderParameters p = Parameters(false);
        if (!DS_SetAudioStream(handle_, audioStream_) || !DS_SetFerruleParameters(handle_, &p)) {
            Release();
            return false;
        }
    }
    const bool ok = DS_StartDecode(handle_);
    if (ok)
        previewing_ = true;
    return ok;
}

bool DirectShowDecoder::Pause() {
    if (!handle_)
        return false;
    // Only a running graph is paused; one that is paused or stopped already answers true
    // untouched.
    return DS_GetState(handle_) == DSStateRunning ? DS_Pause(handle_) : true;
}

bool DirectShowDecoder::Stop() {
    if (!handle_)
        return false;
    const int32_t state = DS_GetState(handle_);
    if (state != DSStateRunning && state != DSStatePaused)
        return false;
    // Stopping frees the graph, so a later StartDecode opens the file anew, and GetPosition
    // answers false until then.
    Release();
    return true;
}

bool DirectShowDecoder::GetPosition(double* seconds) {
    return handle_ && DS_GetCurrentPosition(handle_, seconds);
}

bool DirectShowDecoder::SetPosition(double seconds) {
    if (!handle_)
        return false;
    // A graph that exists but has stopped is started again before the seek.
    if (GetState() == DecoderStopped && !DS_StartDecode(handle_))
        return false;
    return DS_SetCurrentPosition(handle_, seconds);
}

DecoderState DirectShowDecoder::GetState() {
    if (!handle_)
        return DecoderStopped;
    switch (DS_GetState(handle_)) {
        case DSStateRunning:
            return previewing_ ? DecoderPreviewing : DecoderDecoding;
        case DSStateStopped:
            return DecoderStopped;
        case DSStatePaused:
            return DecoderPaused;
        default:
            return DecoderUnknown;
    }
}

bool DirectShowDecoder::SetVolume(int percent) {
    return handle_ && DS_SetVolume(handle_, percent);
}

void DirectShowDecoder::MediaInfoAdapter(void* p, const GraphMediaInfo* info) {
    auto* self = static_cast<DirectShowDecoder*>(p);
    DecodedStreamInfo s;
    s.Duration = info->duration;
    s.HasVideo = info->has_video;
    s.HasAudio = info->has_audio;
    s.BitsPerSample = info->bits_per_sample;
    s.Stream =
        SourceStreamInfo{info->width,       info->height,   info->pixel_format, info->frame_rate,
                         info->sample_rate, info->channels, LookOf(*info)};
    self->width_ = info->width;
    self->height_ = info->height;
    self->pixelFormat_ = info->pixel_format;
    if (self->OnMediaInfo)
        self->OnMediaInfo(&s);
}

uint8_t DirectShowDecoder::VideoAdapter(void* p, double start, double stop, uint8_t* data,
                                        int32_t) {
    auto* self = static_cast<DirectShowDecoder*>(p);
    Picture picture;
    // The length Ferrule passes is not used: the layout follows from the stored size and format.
    quillon_wrap_picture(&picture, data, self->pixelFormat_, self->width_, self->height_);
    return self->OnVideoFrame(start, stop, &picture) ? 1 : 0;
}

uint8_t DirectShowDecoder::AudioAdapter(void* p, double start, double stop, uint8_t* data,
                                        int32_t length) {
    return static_cast<DirectShowDecoder*>(p)->OnAudioSamples(start, stop, data, length) ? 1 : 0;
}

void DirectShowDecoder::StoppedAdapter(void* p) {
    auto* self = static_cast<DirectShowDecoder*>(p);
    // Read before OnFinished, so its handler finds this run's report in DeliveryReport(). Nothing
    // of self is touched once the handler has been called.
    if (!DS_GetDeliveryReport(self->handle_, &self->report_))
        self->report_ = DSDeliveryReport{};
    self->OnFinished();
}

}  // namespace reelcast

#include "DecoderGraph.h"

#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>
#include <gst/video/videooverlay.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "FileSource.h"
#include "SampleGrabber.h"
#include "StreamFacts.h"
#include "TimeLimits.h"
#include "Volume.h"

namespace ferrule {

namespace {

struct FormatCode {
    int32_t code;
    const char* gstFormat;
    double bytesPerPixel;
};
constexpr FormatCode kFormats[] = {
    {1, "YUY2", 2.0}, {2, "BGR", 3.0}, {3, "BGRx", 4.0}, {4, "YV12", 1.5}, {5, "I420", 1.5},
};

const FormatCode* FormatOfCode(int32_t code) {
    for (const FormatCode& f : kFormats)
        if (f.code == code)
            return &f;
    return nullptr;
}

const FormatCode* FormatOfName(const char* name) {
    for (const FormatCode& f : kFormats)
        if (name && std::strcmp(f.gstFormat, name) == 0)
            return &f;
    return nullptr;
}

// Elements made by name; null when the plug-in is not installed.
GstElement* Make(const char* factory, const char* name = nullptr) {
    return gst_element_factory_make(factory, name);
}

double SecondsOf(gint64 t) {
    return static_cast<double>(t) / GST_SECOND;
}

constexpr double kSeekLead = 3.0;         // seconds decoded before the start of a range
constexpr double kClipTolerance = 0.001;  // times are rounded to the stream's time base
constexpr const char* kRangeDone = "ferrule-range-done";

}  // namespace

DecoderGraph::DecoderGraph() : context_(g_main_context_ref_thread_default()) {}

DecoderGraph::~DecoderGraph() {
    // A graph never opened has nothing to stop; the null state below ends any other.
    static_cast<void>(Stop());
    if (busWatch_) {
        g_source_destroy(busWatch_);
        g_source_unref(busWatch_);
    }
    if (pipeline_) {
        // Going down to the null state frees everything and does not fail.
        static_cast<void>(gst_element_set_state(pipeline_, GST_STATE_NULL));
        gst_object_unref(pipeline_);
    }
    g_main_context_unref(context_);
}

bool DecoderGraph::SetParameters(const DecoderParameters& parameters) {
    parameters_ = parameters;
    parameters_.file_name = nullptr;  // copied below; the caller's memory is not kept
    parameters_.video_format_count = std::clamp(parameters.video_format_count, 0, 4);
    parametersSet_ = true;
    if (parameters.open_now != 1 || !parameters.file_name)
        return false;
    path_ = parameters.file_name;
    return Open(true);
}

GstElement* DecoderGraph::MakeSink(bool video) {
    const bool keep =
        renderers_ && (video ? parameters_.keep_video_renderer : parameters_.keep_audio_renderer);
    const bool sync = !parameters_.free_run;
    if (keep) {
        // The desktop's renderer, where the machine has one.
        GstElement* sink = Make(video ? "autovideosink" : "autoaudiosink");
        if (sink && gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "sync"))
                g_object_set(sink, "sync", sync, nullptr);
            return sink;
        }
        if (sink) {
            static_cast<void>(gst_element_set_state(sink, GST_STATE_NULL));  // does not fail
            gst_object_unref(sink);
        }
    }
    GstElement* sink = Make("fakesink");
    if (sink)
        g_object_set(sink, "sync", keep ? TRUE : sync, nullptr);
    return sink;
}

void DecoderGraph::OnPadAdded(GstPad* pad) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const char* type = caps && gst_caps_get_size(caps) > 0
                           ? gst_structure_get_name(gst_caps_get_structure(caps, 0))
                           : "";
    const bool isVideo = g_str_has_prefix(type, "video/");
    const bool isAudio = g_str_has_prefix(type, "audio/");
    if (caps)
        gst_caps_unref(caps);

    std::lock_guard lock(padLock_);
    // Every run from stopped makes the decoder's pads anew: they join the branches there are,
    // a stream's own first, then any free one that drops what it gets.
    auto tryLink = [pad](GstElement* head) {
        if (!head)
            return false;
        GstPad* sinkPad = gst_element_get_static_pad(head, "sink");
        const bool linked =
            !gst_pad_is_linked(sinkPad) && gst_pad_link(pad, sinkPad) == GST_PAD_LINK_OK;
        gst_object_unref(sinkPad);
        return linked;
    };
    if (tryLink(isVideo ? videoHead_ : isAudio ? audioHead_ : nullptr))
        return;
    const bool ownBranchMissing = (isVideo && !videoGrabber_) || (isAudio && !audioGrabber_);
    if (!ownBranchMissing)
        for (GstElement* head : droppedHeads_)
            if (tryLink(head))
                return;
    std::vector<GstElement*> chain;
    GstElement* grabber = nullptr;
    GstElement* videoSink = nullptr;
    GstElement* volume = nullptr;
    if (isVideo && !videoGrabber_) {
        grabber = MakeSampleGrabber("VideoGrabber");
        // The first format of the list that the converter can give; any raw video without one.
        GstCaps* accepted = gst_caps_new_empty_simple("video/x-raw");
        for (int i = 0; i < parameters_.video_format_count; ++i) {
            if (const FormatCode* f = FormatOfCode(parameters_.video_formats[i])) {
                gst_caps_unref(accepted);
                accepted = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, f->gstFormat,
                                               nullptr);
                break;
            }
        }
        if (grabber)
            SetAcceptedMediaType(grabber, accepted);
        gst_caps_unref(accepted);
        videoSink = MakeSink(true);
        chain = {Make("queue"), Make("videoconvert")};
        // Pictures are turned the way the source's orientation asks, so they arrive upright.
        if (GstElement* flip = Make("videoflip")) {
            g_object_set(flip, "video-direction", GST_VIDEO_ORIENTATION_AUTO, nullptr);
            GstPad* flipSink = gst_element_get_static_pad(flip, "sink");
            gst_pad_add_probe(flipSink, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, OnFlipEvent, this,
                              nullptr);
            gst_object_unref(flipSink);
            chain.push_back(flip);
        }
        chain.push_back(grabber);
        chain.push_back(videoSink);
        rateStated_ = RateStated(pad);
    } else if (isAudio && !audioGrabber_) {
        grabber = MakeSampleGrabber("AudioGrabber");
        GstCaps* accepted = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE",
                                                "layout", G_TYPE_STRING, "interleaved", nullptr);
        if (grabber)
            SetAcceptedMediaType(grabber, accepted);
        gst_caps_unref(accepted);
        volume = Make("volume");
        chain = {Make("queue"), Make("audioconvert"), grabber, volume, MakeSink(false)};
    } else {
        // Further streams are read and dropped, so they never hold the others up.
        GstElement* sink = Make("fakesink");
        if (sink)
            g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
        chain = {sink};
    }
    if (!BuildBranch(chain, pad)) {
        // A stream that cannot be received ends the open, or the run, with an error.
        branchFailed_ = true;
        GST_ELEMENT_ERROR(pipeline_, CORE, PAD, ("ferrule: a stream could not be connected"),
                          (nullptr));
        return;
    }
    if (chain.size() == 1) {
        droppedHeads_.push_back(chain.front());
    } else if (isVideo) {
        videoHead_ = chain.front();
        videoGrabber_ = grabber;
        videoSink_ = videoSink;
    } else {
        audioHead_ = chain.front();
        audioGrabber_ = grabber;
        volumeElement_ = volume;
    }
}

bool DecoderGraph::BuildBranch(const std::vector<GstElement*>& chain, GstPad* pad) {
    bool made = true;
    for (GstElement* e : chain)
        made = made && e;
    if (!made) {
        GST_WARNING("ferrule: a GStreamer element is missing");
        for (GstElement* e : chain)
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return false;
    }
    GstBin* bin = GST_BIN(pipeline_);
    // Elements the bin refused are still ours; the ones it took go with it.
    bool added = true;
    for (GstElement* e : chain) {
        gst_object_ref_sink(e);
        added = gst_bin_add(bin, e) && added;
        gst_object_unref(e);
    }
    if (!added)
        return false;
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        if (!gst_element_link(chain[i], chain[i + 1]))
            return false;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!gst_element_sync_state_with_parent(*it))
            return false;
    GstPad* sinkPad = gst_element_get_static_pad(chain.front(), "sink");
    const bool linked = sinkPad && gst_pad_link(pad, sinkPad) == GST_PAD_LINK_OK;
    if (sinkPad)
        gst_object_unref(sinkPad);
    return linked;
}

bool DecoderGraph::WaitForPreroll() {
    return preroll_.Wait(pipeline_);
}

bool DecoderGraph::Open(bool renderers) {
    if (pipeline_ || path_.empty())
        return false;  // one file in a handle's life
    // Only a regular file is read: a FIFO or a device would block or never end.
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    renderers_ = renderers;
    pipeline_ = gst_pipeline_new("ferrule");
    GstElement* decoder = pipeline_ ? AddFileDecoder(pipeline_, path_) : nullptr;
    if (!decoder)
        return false;
    g_signal_connect(decoder, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer self) {
                         static_cast<DecoderGraph*>(self)->OnPadAdded(pad);
                     }),
                     this);

    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline_));
    gst_bus_set_sync_handler(bus, OnSyncMessage, this, nullptr);
    busWatch_ = gst_bus_create_watch(bus);
    g_source_set_callback(busWatch_, G_SOURCE_FUNC(OnBusMessage), this, nullptr);
    g_source_attach(busWatch_, context_);
    gst_object_unref(bus);

    preroll_.ClearError();
    if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
        !WaitForPreroll() || RefusedElementSeen(pipeline_)) {
        static_cast<void>(gst_element_set_state(pipeline_, GST_STATE_NULL));  // does not fail
        return false;
    }
    const bool ok = ReadInfo() && !branchFailed_;
    if (gst_element_set_state(pipeline_, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
        return false;
    FlushBus();  // what the opening said is not news for the first run
    if (!ok)
        return false;
    state_ = State::Stopped;
    // Neither can fail once open: a graph without a renderer or a volume has nothing to set.
    if (window_)
        static_cast<void>(SetDisplayWindow(window_));
    static_cast<void>(ApplyVolume());
    return true;
}

bool DecoderGraph::ReadInfo() {
    info_ = GraphMediaInfo{};
    gint64 duration = 0;
    if (gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &duration) && duration > 0) {
        info_.duration = SecondsOf(duration);
        info_.duration_known = 1;
    }
    std::lock_guard lock(padLock_);
    origin_ = -1;
    for (GstElement* g : {videoGrabber_, audioGrabber_}) {
        const double first = g ? FirstTime(g) : -1;
        if (first >= 0 && (origin_ < 0 || first < origin_))
            origin_ = first;
    }
    origin_ = std::max(0.0, origin_);
    if (videoGrabber_) {
        if (GstCaps* caps = GetConnectedMediaType(videoGrabber_)) {
            GstVideoInfo video;
            if (gst_video_info_from_caps(&video, caps)) {
                info_.has_video = 1;
                info_.width = GST_VIDEO_INFO_WIDTH(&video);
                info_.height = GST_VIDEO_INFO_HEIGHT(&video);
                if (GST_VIDEO_INFO_FPS_N(&video) > 0 && GST_VIDEO_INFO_FPS_D(&video) > 0)
                    info_.frame_rate = static_cast<double>(GST_VIDEO_INFO_FPS_N(&video)) /
                                       GST_VIDEO_INFO_FPS_D(&video);
                if (const FormatCode* f =
                        FormatOfName(gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&video)))) {
                    if (parameters_.video_format_count > 0)
                        info_.pixel_format = f->code;
                    bytesPerPixel_ = f->bytesPerPixel;
                }
                ReadPictureFacts(caps);
            }
            gst_caps_unref(caps);
        }
    }
    if (info_.has_video && (!info_.width || !info_.height || info_.frame_rate <= 0))
        Discover();
    if (audioGrabber_) {
        GstCaps* caps = GetConnectedMediaType(audioGrabber_);
        if (!caps)
            return false;
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        info_.has_audio = 1;
        info_.bits_per_sample = 16;
        gst_structure_get_int(s, "rate", &info_.sample_rate);
        gst_structure_get_int(s, "channels", &info_.channels);
        gst_caps_unref(caps);
    }
    info_.ok = info_.has_video || info_.has_audio;
    return info_.ok;
}

void DecoderGraph::ReadPictureFacts(GstCaps* caps) {
    ReadLook(caps, info_);
    info_.turns = static_cast<uint8_t>(std::max(0, turns_.load()));
    if (!rateStated_) {
        const double measured = MeasureFrameRate(path_);
        if (measured > 0)
            info_.frame_rate = measured;
    }
    // Every picture handed out is limited range: a full-range source is brought down to it.
    SetFullRangeInput(videoGrabber_, info_.colour_range == 2);
}

GstPadProbeReturn DecoderGraph::OnFlipEvent(GstPad*, GstPadProbeInfo* info, gpointer p) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event && GST_EVENT_TYPE(event) == GST_EVENT_TAG) {
        GstTagList* tags = nullptr;
        gst_event_parse_tag(event, &tags);
        const int turns = TurnsOf(tags);
        if (turns >= 0)
            static_cast<DecoderGraph*>(p)->turns_ = turns;
    }
    return GST_PAD_PROBE_OK;
}

void DecoderGraph::Discover() {
    GstDiscoverer* discoverer = gst_discoverer_new(10 * GST_SECOND, nullptr);
    if (!discoverer)
        return;
    gchar* uri = gst_filename_to_uri(path_.c_str(), nullptr);
    GstDiscovererInfo* found =
        uri ? gst_discoverer_discover_uri(discoverer, uri, nullptr) : nullptr;
    g_free(uri);
    if (found) {
        GList* videos = gst_discoverer_info_get_video_streams(found);
        for (GList* l = videos; l; l = l->next) {
            auto* v = static_cast<GstDiscovererVideoInfo*>(l->data);
            if (!info_.width)
                info_.width = gst_discoverer_video_info_get_width(v);
            if (!info_.height)
                info_.height = gst_discoverer_video_info_get_height(v);
            const guint n = gst_discoverer_video_info_get_framerate_num(v);
            const guint d = gst_discoverer_video_info_get_framerate_denom(v);
            if (info_.frame_rate <= 0 && n && d)
                info_.frame_rate = static_cast<double>(n) / d;
        }
        gst_discoverer_stream_info_list_free(videos);
        gst_discoverer_info_unref(found);
    }
    g_object_unref(discoverer);
}

void DecoderGraph::ArmGrabbers(bool deliver) {
    std::lock_guard lock(padLock_);
    if (videoGrabber_)
        SetCallback(videoGrabber_, deliver && parameters_.deliver_video ? VideoAdapter : nullptr,
                    this);
    if (audioGrabber_)
        SetCallback(audioGrabber_, deliver && parameters_.deliver_audio ? AudioAdapter : nullptr,
                    this);
}

uint8_t DecoderGraph::VideoAdapter(void* p, double start, double stop, uint8_t* data,
                                   int32_t length) {
    auto* self = static_cast<DecoderGraph*>(p);
    std::lock_guard lock(self->lock_);
    start -= self->origin_;
    stop -= self->origin_;
    self->lastVideoStop_ = stop;
    // A short sample is not a whole picture.
    const auto expected = static_cast<int64_t>(static_cast<double>(self->info_.width) *
                                               self->info_.height * self->bytesPerPixel_);
    if (length < expected)
        return 1;
    if (self->clipFrom_ >= 0 && start < self->clipFrom_ - kClipTolerance)
        return 1;  // decoded only to reach the start of the range
    if (self->clipTo_ >= 0 && start >= self->clipTo_ - kClipTolerance) {
        self->videoPast_ = true;
        self->EndRangeWhenPast();
        return 1;
    }
    const DSSampleCallback callback = self->parameters_.on_video_sample;
    return callback ? callback(self->parameters_.context, start, stop, data, length) : 1;
}

uint8_t DecoderGraph::AudioAdapter(void* p, double start, double stop, uint8_t* data,
                                   int32_t length) {
    auto* self = static_cast<DecoderGraph*>(p);
    std::lock_guard lock(self->lock_);
    start -= self->origin_;
    stop -= self->origin_;
    // Sound before the range, or sound given once already (some demuxers repeat a block around
    // a seek), is left out.
    double from = self->clipFrom_;
    if (self->audioDelivered_)
        from = std::max(from, self->lastAudioStop_);
    const int32_t frameBytes = 2 * std::max(1, self->info_.channels);
    if (from >= 0 && start < from - kClipTolerance && stop > start && length > 0) {
        if (stop <= from + kClipTolerance)
            return 1;
        const double perSecond = length / (stop - start);
        const auto skip =
            static_cast<int32_t>(std::lround((from - start) * perSecond / frameBytes)) * frameBytes;
        if (skip >= length)
            return 1;
        data += skip;
        length -= skip;
        start = from;
    }
    if (self->clipTo_ >= 0 && stop >= self->clipTo_ - kClipTolerance) {
        self->audioPast_ = true;
        self->EndRangeWhenPast();
    }
    if (self->clipTo_ >= 0 && stop > self->clipTo_ + kClipTolerance && stop > start) {
        if (start >= self->clipTo_ - kClipTolerance)
            return 1;
        const double perSecond = length / (stop - start);
        length = std::min(length, static_cast<int32_t>(std::lround((self->clipTo_ - start) *
                                                                   perSecond / frameBytes)) *
                                      frameBytes);
        stop = self->clipTo_;
        if (length <= 0)
            return 1;
    }
    const DSSampleCallback callback = self->parameters_.on_audio_sample;
    const uint8_t ok =
        callback ? callback(self->parameters_.context, start, stop, data, length) : 1;
    self->lastAudioStop_ = stop;
    self->audioDelivered_ = true;
    return ok;
}

void DecoderGraph::EndRangeWhenPast() {
    if (rangeDone_ || !videoPast_ || !audioPast_)
        return;
    // Both streams reached the end of the range: the run stops on the main context. A message
    // the bus does not take is posted again with the next buffer.
    rangeDone_ =
        gst_element_post_message(
            pipeline_, gst_message_new_application(GST_OBJECT(pipeline_),
                                                   gst_structure_new_empty(kRangeDone))) != FALSE;
}

bool DecoderGraph::Start() {
    if (state_ == State::Closed)
        return false;
    if (state_ == State::Running)
        return true;
    if (state_ == State::Paused) {
        if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return false;
        state_ = State::Running;
        return true;
    }
    const double from = startAt_ ? *startAt_ : std::max(0.0, rangeStart_);
    startAt_.reset();
    {
        std::lock_guard lock(lock_);
        lastVideoStop_ = lastAudioStop_ = 0;
        audioDelivered_ = false;
        clipFrom_ = from > 0 ? from : -1;
        clipTo_ = rangeEnd_;
        videoPast_ = !(info_.has_video && parameters_.deliver_video);
        audioPast_ = !(info_.has_audio && parameters_.deliver_audio);
        rangeDone_ = false;
    }
    if (parameters_.on_started)
        parameters_.on_started(parameters_.context, &info_);
    ArmGrabbers(true);
    if (from > 0) {
        // Prerolled pictures before the seek are not part of the range: the grabbers pass them
        // by until the seek's flush.
        {
            std::lock_guard lock(padLock_);
            for (GstElement* g : {videoGrabber_, audioGrabber_})
                if (g)
                    DisarmUntilFlush(g);
        }
        // Decoding starts at a key picture before the range and what comes before the range is
        // dropped, so it starts at its own picture and sample. Program streams seek by byte
        // position and decode from the next key picture after where they land: the seek goes
        // further back than the range. The end is not given to the demuxer (theirs cut the
        // sound, which lies behind the pictures of its time); the adapters end the run there.
        // A range that cannot be sought to would be decoded from the wrong place: the start
        // fails instead.
        preroll_.ClearError();
        const double at = std::max(0.0, from - kSeekLead);
        if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
            !WaitForPreroll() ||
            !gst_element_seek(
                pipeline_, 1.0, GST_FORMAT_TIME,
                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                GST_SEEK_TYPE_SET, static_cast<gint64>((at + origin_) * GST_SECOND),
                GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE)) {
            Abandon();
            return false;
        }
    }
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        Abandon();
        return false;
    }
    state_ = State::Running;
    return true;
}

void DecoderGraph::Abandon() {
    ArmGrabbers(false);
    // A pipeline that will not go back to ready goes down to null, which the next start leaves
    // as it leaves ready.
    if (gst_element_set_state(pipeline_, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
        static_cast<void>(gst_element_set_state(pipeline_, GST_STATE_NULL));
    FlushBus();
    state_ = State::Stopped;
}

void DecoderGraph::EndRun() {
    if (state_ == State::Closed || Stop())
        return;
    // The end notice is owed even when the pipeline would not stop.
    Abandon();
    if (parameters_.on_stopped)
        parameters_.on_stopped(parameters_.context);
}

void DecoderGraph::FlushBus() {
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline_));
    gst_bus_set_flushing(bus, TRUE);
    gst_bus_set_flushing(bus, FALSE);
    gst_object_unref(bus);
}

bool DecoderGraph::Pause() {
    if (state_ == State::Paused)
        return true;
    if (state_ != State::Running)
        return false;
    if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return false;
    state_ = State::Paused;
    return true;
}

bool DecoderGraph::Stop() {
    if (state_ == State::Closed)
        return false;
    if (state_ == State::Stopped)
        return true;
    ArmGrabbers(false);
    // Back to the start: the next run plays the range again.
    if (gst_element_set_state(pipeline_, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
        return false;
    FlushBus();
    state_ = State::Stopped;
    if (parameters_.on_stopped)
        parameters_.on_stopped(parameters_.context);
    return true;
}

gboolean DecoderGraph::OnBusMessage(GstBus*, GstMessage* message, gpointer p) {
    auto* self = static_cast<DecoderGraph*>(p);
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_EOS:
        case GST_MESSAGE_ERROR:
            self->EndRun();
            break;
        case GST_MESSAGE_APPLICATION:
            if (gst_message_has_name(message, kRangeDone))
                self->EndRun();
            break;
        default:
            break;
    }
    return G_SOURCE_CONTINUE;
}

GstBusSyncReply DecoderGraph::OnSyncMessage(GstBus*, GstMessage* message, gpointer p) {
    auto* self = static_cast<DecoderGraph*>(p);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        self->preroll_.NoteError();
    const uintptr_t window = self->window_;
    if (window && gst_is_video_overlay_prepare_window_handle_message(message))
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(GST_MESSAGE_SRC(message)), window);
    return GST_BUS_PASS;
}

bool DecoderGraph::SetDisplayWindow(uintptr_t window) {
    window_ = window;
    if (state_ == State::Closed)
        return false;
    if (!videoSink_ || !GST_IS_BIN(videoSink_))
        return true;  // no renderer to place
    GstElement* overlay = gst_bin_get_by_interface(GST_BIN(videoSink_), GST_TYPE_VIDEO_OVERLAY);
    if (overlay) {
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(overlay), window);
        gst_object_unref(overlay);
    }
    return true;
}

bool DecoderGraph::GetPosition(double* seconds) {
    if (!seconds || state_ == State::Closed)
        return false;
    if (parameters_.free_run) {
        std::lock_guard lock(lock_);
        const bool audioOnly = (parameters_.deliver_audio && !parameters_.deliver_video) ||
                               (info_.has_audio && !info_.has_video);
        const bool videoOnly = (parameters_.deliver_video && !parameters_.deliver_audio) ||
                               (info_.has_video && !info_.has_audio);
        if (audioOnly)
            *seconds = lastAudioStop_;
        else if (videoOnly)
            *seconds = lastVideoStop_;
        else
            *seconds = std::min(lastVideoStop_, lastAudioStop_);
        return true;
    }
    gint64 position = 0;
    if (state_ == State::Stopped ||
        !gst_element_query_position(pipeline_, GST_FORMAT_TIME, &position)) {
        *seconds = std::max(0.0, rangeStart_);
        return state_ == State::Stopped;
    }
    *seconds = std::max(0.0, SecondsOf(position) - origin_);
    return true;
}

bool DecoderGraph::SetPosition(double seconds) {
    if (state_ == State::Closed || !std::isfinite(seconds))
        return false;
    seconds = std::clamp(seconds, 0.0, limits::kFarSeconds);
    if (state_ == State::Stopped) {
        startAt_ = seconds;
        return true;
    }
    {
        std::lock_guard lock(lock_);
        audioDelivered_ = false;  // the sound starts over from the new position
        clipFrom_ = -1;
    }
    // The key frame at or before the position; the end of the range stays.
    return gst_element_seek(pipeline_, 1.0, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                            GST_SEEK_TYPE_SET,
                            static_cast<gint64>((seconds + origin_) * GST_SECOND),
                            GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
}

bool DecoderGraph::SetDecodeRange(double start, double end) {
    rangeStart_ = limits::RangeTime(start);
    rangeEnd_ = limits::RangeTime(end);
    return state_ != State::Closed;  // applied by every start from stopped
}

int32_t DecoderGraph::GetState() const {
    switch (state_) {
        case State::Running:
            return DSStateRunning;
        case State::Paused:
            return DSStatePaused;
        default:
            return DSStateStopped;
    }
}

bool DecoderGraph::SetVolume(int32_t percent) {
    if (percent < 0 || percent > 100)
        return false;
    volume_ = percent;
    return ApplyVolume();
}

bool DecoderGraph::ApplyVolume() {
    if (!volumeElement_)
        return false;
    g_object_set(volumeElement_, "volume", VolumeFactor(volume_), nullptr);
    return true;
}

bool DecoderGraph::ReadMediaInfo(const char* path, GraphMediaInfo* info) {
    DecoderGraph graph;
    DecoderParameters p{};
    p.purpose = p.deliver_video = p.deliver_audio = p.free_run = 1;
    p.keep_video_renderer = p.keep_audio_renderer = 1;
    graph.parameters_ = p;
    graph.path_ = path;
    // Reading what a file holds shows and plays nothing.
    const bool opened = graph.Open(false);
    *info = graph.info_;
    return opened && info->ok;
}

}  // namespace ferrule

/*
 * Decodes one file through a GStreamer pipeline and hands its pictures and sound to the caller's
 * callbacks. Open prerolls the file in paused, where OnPadAdded connects the streams, then reads
 * the facts, pins the formats and rests in ready; Start, Pause and Stop move on from there.
 * VideoAdapter and AudioAdapter cut the samples to the range and post a message when both streams
 * are past it. Bus messages end the run on the creating thread's context. padLock_ covers the
 * branches, lock_ the delivery counts, soundLock_ the sound line and readLock_ the input counts.
 */
#include "DecoderGraph.h"

#include <cstdio>

#include <gst/audio/audio.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>
#include <gst/video/videooverlay.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "FileSource.h"
#include "ParserCaps.h"
#include "SampleGrabber.h"
#include "StreamFacts.h"
#include "TimeLimits.h"
#include "Volume.h"
#include "WavTiming.h"

namespace ferrule {

namespace {

// Ties the caller's number for a pixel layout to GStreamer's name for it. bytesPerPixel is an
// average over all planes: a 640x480 I420 picture takes 640 x 480 x 1.5 = 460800 bytes.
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

// A null name gives null, so an unnamed format needs no test at the caller.
const FormatCode* FormatOfName(const char* name) {
    for (const FormatCode& f : kFormats)
        if (name && std::strcmp(f.gstFormat, name) == 0)
            return &f;
    return nullptr;
}

// Elements made by name; null when the plug-in is not installed.
GstElement* Make(const char* factory, const char* name = nullptr) {
    // The element comes back with a floating reference; BuildBranch turns it into a real one or
    // frees it.
    return gst_element_factory_make(factory, name);
}

double SecondsOf(gint64 t) {
    return static_cast<double>(t) / GST_SECOND;
}

constexpr double kSeekLead = 3.0;         // seconds decoded before the start of a range
constexpr double kClipTolerance = 0.001;  // times are rounded to the stream's time base
// Names the application message that EndRangeWhenPast posts and OnBusMessage waits for.
constexpr const char* kRangeDone = "ferrule-range-done";
constexpr int64_t kSilenceBlock = 4096;  // samples of silence handed over at a time

// The channels of FFmpeg's default layout for a count, as the program's encoders take them.
uint64_t DefaultChannelMask(int channels) {
    using P = GstAudioChannelPosition;
    constexpr P FL = GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT,
                FR = GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT,
                FC = GST_AUDIO_CHANNEL_POSITION_FRONT_CENTER, LFE = GST_AUDIO_CHANNEL_POSITION_LFE1,
                BL = GST_AUDIO_CHANNEL_POSITION_REAR_LEFT,
                BR = GST_AUDIO_CHANNEL_POSITION_REAR_RIGHT,
                BC = GST_AUDIO_CHANNEL_POSITION_REAR_CENTER,
                SL = GST_AUDIO_CHANNEL_POSITION_SIDE_LEFT,
                SR = GST_AUDIO_CHANNEL_POSITION_SIDE_RIGHT;
    // Indexed by channel count: entry 6 is front left, right and center, LFE and the two rear
    // channels.
    static const std::vector<P> kLayouts[] = {
        {},
        {FC},
        {FL, FR},
        {FL, FR, LFE},
        {FL, FR, FC, BC},
        {FL, FR, FC, BL, BR},
        {FL, FR, FC, LFE, BL, BR},
        {FL, FR, FC, LFE, BC, SL, SR},
        {FL, FR, FC, LFE, BL, BR, SL, SR},
    };
    // Mono needs no mask and larger counts have no entry here; 0 makes PinFormats leave the mask
    // out.
    if (channels < 2 || channels > 8)
        return 0;
    const std::vector<P>& layout = kLayouts[channels];
    guint64 mask = 0;
    return gst_audio_channel_positions_to_mask(layout.data(), channels, FALSE, &mask) ? mask : 0;
}

}  // namespace

// Bus messages are dispatched on the thread-default context of the creating thread, so that
// context has to be iterated for a run to end by itself.
DecoderGraph::DecoderGraph() : context_(g_main_context_ref_thread_default()) {}

DecoderGraph::~DecoderGraph() {
    // A graph never opened has nothing to stop; the null state below ends any other.
    static_cast<void>(Stop());
    // The watch carries this as its data, so it leaves the context before the members go.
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

// Keeps the parameters whatever happens and answers true only when the file was asked for and
// opened.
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
        // Going to ready makes the sink open its device, so a machine without a display or sound
        // card is found out here and gets the fakesink below.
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
    // A fakesink standing in for a wanted renderer keeps to the clock whatever free_run says;
    // otherwise free_run decides.
    if (sink)
        g_object_set(sink, "sync", keep ? TRUE : sync, nullptr);
    return sink;
}

void DecoderGraph::OnPadAdded(GstPad* pad) {
    // A pad that has not negotiated has no current caps; what it could carry tells the kind as
    // well.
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
    // Only the chosen sound stream has a branch of its own; the stream's id knows it again when
    // a run from stopped makes the pads anew.
    bool ownAudio = false;
    if (isAudio) {
        // The position in audioStreams_ is the stream's number that audioChoice_ is compared with.
        // Found by id, a stream keeps its number when a later run adds the pads in another order.
        // An empty id cannot be recognised, so it always gets a new entry.
        gchar* id = gst_pad_get_stream_id(pad);
        const std::string stream = id ? id : "";
        g_free(id);
        auto at = std::find(audioStreams_.begin(), audioStreams_.end(), stream);
        if (at == audioStreams_.end() || stream.empty())
            at = audioStreams_.insert(audioStreams_.end(), stream);
        ownAudio = at - audioStreams_.begin() == audioChoice_;
    }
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
    // The decoder behind a stream's own branch is the one whose input is counted.
    auto noteDecoder = [this, pad, isVideo] {
        GstElement* decoder = DecoderBehind(pad);
        std::lock_guard reads(readLock_);
        (isVideo ? videoDecoder_ : audioDecoder_) = decoder;
    };
    // A second video stream fails here because the head is already linked, and falls through to
    // the dropped branches.
    if (tryLink(isVideo ? videoHead_ : ownAudio ? audioHead_ : nullptr)) {
        noteDecoder();
        return;
    }
    // A stream still owed its own branch must not be taken by a free dropping head, or its samples
    // would be lost.
    const bool ownBranchMissing = (isVideo && !videoGrabber_) || (ownAudio && !audioGrabber_);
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
            // Codes missing from kFormats are passed over; the first known one wins.
            if (const FormatCode* f = FormatOfCode(parameters_.video_formats[i])) {
                gst_caps_unref(accepted);
                accepted = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, f->gstFormat,
                                               nullptr);
                break;
            }
        }
        // A missing element stays null in the chain, and BuildBranch then refuses the whole
        // branch.
        if (grabber)
            SetAcceptedMediaType(grabber, accepted);
        gst_caps_unref(accepted);
        videoSink = MakeSink(true);
        chain = {Make("queue"), Make("videoconvert")};
        if (GstPad* head =
                chain.front() ? gst_element_get_static_pad(chain.front(), "sink") : nullptr) {
            gst_pad_add_probe(head, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, OnPictureCaps, nullptr,
                              nullptr);
            gst_object_unref(head);
        }
        // Pictures are turned the way the source's orientation asks, so they arrive upright.
        if (GstElement* flip = Make("videoflip")) {
            g_object_set(flip, "video-direction", GST_VIDEO_ORIENTATION_AUTO, nullptr);
            GstPad* flipSink = gst_element_get_static_pad(flip, "sink");
            gst_pad_add_probe(flipSink, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, OnFlipEvent, this,
                              nullptr);
            gst_object_unref(flipSink);
            chain.push_back(flip);
        }
        // Pictures that change size on the way come at the size of the first ones.
        chain.push_back(Make("videoscale"));
        chain.push_back(grabber);
        chain.push_back(videoSink);
        // Kept for ReadPictureFacts, which measures the rate from the file when the stream states
        // none.
        rateStated_ = RateStated(pad);
    } else if (ownAudio && !audioGrabber_) {
        grabber = MakeSampleGrabber("AudioGrabber");
        GstCaps* accepted = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE",
                                                "layout", G_TYPE_STRING, "interleaved", nullptr);
        if (grabber)
            SetAcceptedMediaType(grabber, accepted);
        gst_caps_unref(accepted);
        volume = Make("volume");
        // Sound that changes its rate or channels on the way comes as the first did.
        chain = {Make("queue"), Make("audioconvert"), Make("audioresample"), grabber,
                 volume,        MakeSink(false)};
    } else {
        // Further streams are read and dropped, so they never hold the others up.
        GstElement* sink = Make("fakesink");
        // With async off the sink takes no part in preroll, so a stream with rare data cannot keep
        // the pipeline from reaching paused.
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
    // Only a dropped stream has a chain of one element.
    if (chain.size() == 1) {
        droppedHeads_.push_back(chain.front());
        return;
    }
    noteDecoder();
    if (isVideo) {
        videoHead_ = chain.front();
        videoGrabber_ = grabber;
        videoSink_ = videoSink;
    } else {
        audioHead_ = chain.front();
        audioGrabber_ = grabber;
        volumeElement_ = volume;
    }
}

// Takes over every element of the chain, whether it succeeds or not, and connects pad last, so
// data enters only once the branch can take it.
bool DecoderGraph::BuildBranch(const std::vector<GstElement*>& chain, GstPad* pad) {
    bool made = true;
    for (GstElement* e : chain)
        made = made && e;
    if (!made) {
        GST_WARNING("ferrule: a GStreamer element is missing");
        // Sinking the floating reference and dropping it frees an element that never joined the
        // pipeline.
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
        // gst_bin_add stands before added in the test, so every element is offered to the bin even
        // after one was refused. Our own reference is then dropped, which leaves the bin as owner.
        added = gst_bin_add(bin, e) && added;
        gst_object_unref(e);
    }
    if (!added)
        return false;
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        if (!gst_element_link(chain[i], chain[i + 1]))
            return false;
    // From the sink backwards, so that each element finds the one after it already in the
    // pipeline's state.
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
    // Set before the pipeline moves, because MakeSink reads it from the pad-added callback.
    renderers_ = renderers;
    pipeline_ = gst_pipeline_new("ferrule");
    GstElement* decoder = pipeline_ ? AddFileDecoder(pipeline_, path_) : nullptr;
    if (!decoder)
        return false;
    g_signal_connect(decoder, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer self) {
                         static_cast<DecoderGraph*>(self)->OnPadAdded(pad);
                     }),
                     this);
    // Streams no installed decoder reads are not given a pad; the caller hears of them.
    g_signal_connect(decoder, "unknown-type",
                     G_CALLBACK(+[](GstElement*, GstPad*, GstCaps* caps, gpointer self) {
                         auto* graph = static_cast<DecoderGraph*>(self);
                         const char* type =
                             caps && gst_caps_get_size(caps) > 0
                                 ? gst_structure_get_name(gst_caps_get_structure(caps, 0))
                                 : "";
                         // A still image counts as pictures here, and Report uses both flags to
                         // tell that the file holds a stream nothing decoded.
                         if (g_str_has_prefix(type, "video/") || g_str_has_prefix(type, "image/"))
                             graph->unknownVideo_ = true;
                         else if (g_str_has_prefix(type, "audio/"))
                             graph->unknownAudio_ = true;
                         std::lock_guard lock(graph->padLock_);
                         if (graph->missingType_.empty() && type)
                             graph->missingType_ = type;
                     }),
                     this);
    // The decoder builds its parsers and decoders inside bins of its own, and this signal reports
    // elements at any depth.
    g_signal_connect(pipeline_, "deep-element-added",
                     G_CALLBACK(+[](GstBin*, GstBin*, GstElement* element, gpointer self) {
                         static_cast<DecoderGraph*>(self)->OnElementAdded(element);
                     }),
                     this);

    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline_));
    // Runs on the thread that posts the message, for what cannot wait; the watch below handles the
    // rest on context_.
    gst_bus_set_sync_handler(bus, OnSyncMessage, this, nullptr);
    busWatch_ = gst_bus_create_watch(bus);
    g_source_set_callback(busWatch_, G_SOURCE_FUNC(OnBusMessage), this, nullptr);
    g_source_attach(busWatch_, context_);
    gst_object_unref(bus);

    preroll_.ClearError();
    // Paused is as far as the opening needs to go: the streams are connected and their first
    // samples have arrived, so ReadInfo can take formats and times from them.
    if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
        !WaitForPreroll() || RefusedElementSeen(pipeline_)) {
        static_cast<void>(gst_element_set_state(pipeline_, GST_STATE_NULL));  // does not fail
        return false;
    }
    const bool ok = ReadInfo() && !branchFailed_;
    if (ok)
        PinFormats();
    // Ready drops the prerolled data, so the first run decodes from the beginning. state_ is still
    // Closed if this fails, and Start then refuses.
    if (gst_element_set_state(pipeline_, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
        return false;
    FlushBus();  // what the opening said is not news for the first run
    if (!ok)
        return false;
    // Set before SetDisplayWindow, which answers false and places nothing while the graph is
    // closed.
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
    // The earliest first sample becomes time zero for the caller. With pictures from 1.4 s and
    // sound from 1.36 s the origin is 1.36, and the first picture is handed out at 0.04. Missing
    // or negative times leave it at 0.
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
                    // The caller hears a format code only if it listed formats; bytesPerPixel_ is
                    // needed either way for the size check in VideoAdapter.
                    if (parameters_.video_format_count > 0)
                        info_.pixel_format = f->code;
                    bytesPerPixel_ = f->bytesPerPixel;
                }
                ReadPictureFacts(caps);
            }
            gst_caps_unref(caps);
        }
    }
    // The discoverer opens the file a second time, so it is asked only for what the caps and the
    // measurement left open.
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
    // The field is one byte wide, so larger counts are held at 255.
    info_.audio_streams = static_cast<uint8_t>(std::min<size_t>(audioStreams_.size(), 255));
    info_.ok = info_.has_video || info_.has_audio;
    return info_.ok;
}

// Narrows each grabber to what the opening found, so a later change inside the file is converted
// before it gets there: a stream that opens at 1280x720 and turns to 640x360 still arrives at
// 1280x720, as info_ told the caller. It has to run after ReadInfo, because the sound's caps are
// made from info_.
void DecoderGraph::PinFormats() {
    std::lock_guard lock(padLock_);
    if (GstCaps* caps = videoGrabber_ ? GetConnectedMediaType(videoGrabber_) : nullptr) {
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        gint width = 0, height = 0;
        const char* format = gst_structure_get_string(s, "format");
        if (format && gst_structure_get_int(s, "width", &width) &&
            gst_structure_get_int(s, "height", &height)) {
            GstCaps* pinned =
                gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, format, "width",
                                    G_TYPE_INT, width, "height", G_TYPE_INT, height, nullptr);
            SetAcceptedMediaType(videoGrabber_, pinned);
            gst_caps_unref(pinned);
        }
        gst_caps_unref(caps);
    }
    if (audioGrabber_ && info_.sample_rate > 0 && info_.channels > 0) {
        GstCaps* pinned = gst_caps_new_simple(
            "audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING, "interleaved",
            "rate", G_TYPE_INT, info_.sample_rate, "channels", G_TYPE_INT, info_.channels, nullptr);
        if (const uint64_t mask = DefaultChannelMask(info_.channels))
            gst_caps_set_simple(pinned, "channel-mask", GST_TYPE_BITMASK, mask, nullptr);
        SetAcceptedMediaType(audioGrabber_, pinned);
        gst_caps_unref(pinned);
    }
}

// Called for elements as the pipeline gains them. WAV and audio parsers get their corrections, and
// decoders get a probe on their input, so Report can compare what was read with what was
// delivered.
void DecoderGraph::OnElementAdded(GstElement* element) {
    GstElementFactory* factory = gst_element_get_factory(element);
    const char* name = factory ? GST_OBJECT_NAME(factory) : "";
    if (std::strcmp(name, "wavparse") == 0)
        CorrectAdpcmTiming(element);
    const char* klass =
        gst_element_class_get_metadata(GST_ELEMENT_GET_CLASS(element), GST_ELEMENT_METADATA_KLASS);
    if (klass && std::strstr(klass, "Parser") && std::strstr(klass, "Audio"))
        CorrectCapsBeforeData(element);
    if (!IsDecoder(element))
        return;
    const bool video = klass && (std::strstr(klass, "Video") || std::strstr(klass, "Image"));
    const bool audio = klass && std::strstr(klass, "Audio");
    GstPad* sink = gst_element_get_static_pad(element, "sink");
    if (!sink || (!video && !audio)) {
        if (sink)
            gst_object_unref(sink);
        return;
    }
    ReadCount* count = nullptr;
    {
        std::lock_guard reads(readLock_);
        // The probe keeps the bare pointer; holding the counts by unique_ptr keeps that address
        // valid when the vector grows. run ties the count to the run that made the decoder.
        reads_.push_back(std::make_unique<ReadCount>());
        count = reads_.back().get();
        count->graph = this;
        count->decoder = element;
        count->video = video;
        count->run = run_;
        gst_segment_init(&count->segment, GST_FORMAT_TIME);
    }
    gst_pad_add_probe(sink,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                   GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      OnDecoderInput, count, nullptr);
    gst_object_unref(sink);
}

GstPadProbeReturn DecoderGraph::OnDecoderInput(GstPad*, GstPadProbeInfo* info, gpointer p) {
    auto* count = static_cast<ReadCount*>(p);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        count->graph->NoteRead(*count, GST_PAD_PROBE_INFO_BUFFER(info));
    } else if (GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info)) {
        // The segment turns buffer timestamps into stream time in NoteRead; one in another format
        // than time could not.
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
            const GstSegment* segment = nullptr;
            gst_event_parse_segment(event, &segment);
            std::lock_guard reads(count->graph->readLock_);
            if (segment && segment->format == GST_FORMAT_TIME)
                gst_segment_copy_into(segment, &count->segment);
        }
    }
    return GST_PAD_PROBE_OK;
}

void DecoderGraph::NoteRead(ReadCount& count, GstBuffer* buffer) {
    // Headers and data decoded only for reference give no picture or sound of their own, so
    // counting them would make the output look short.
    if (GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_HEADER) ||
        GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DECODE_ONLY))
        return;
    std::lock_guard reads(readLock_);
    GstClockTime t = GST_BUFFER_PTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(t))
        t = GST_BUFFER_DTS(buffer);
    double start = -1, end = -1;
    if (GST_CLOCK_TIME_IS_VALID(t)) {
        const guint64 stream = gst_segment_to_stream_time(&count.segment, GST_FORMAT_TIME, t);
        if (GST_CLOCK_TIME_IS_VALID(stream)) {
            start = SecondsOf(static_cast<gint64>(stream)) - spanOrigin_;
            end = start;
            if (GST_BUFFER_DURATION_IS_VALID(buffer))
                end += SecondsOf(static_cast<gint64>(GST_BUFFER_DURATION(buffer)));
        }
    }
    const bool ranged = spanFrom_ > 0 || spanTo_ >= 0;
    if (start < 0 && ranged)
        return;  // without a time it cannot be placed in the range
    // Pictures are judged by their start and sound by its end. For a range from 10 s, a picture at
    // 9.98 is passed over, while a sound block from 9.98 to 10.01 counts, cut to begin at 10.
    if (start >= 0) {
        // Read only to reach the start of the range, or past its end.
        if (spanFrom_ > 0 &&
            (count.video ? start < spanFrom_ - kClipTolerance : end <= spanFrom_ + kClipTolerance))
            return;
        if (spanTo_ >= 0 && start >= spanTo_ - kClipTolerance)
            return;
    }
    if (count.video) {
        ++count.pictures;
        return;
    }
    if (start < 0)
        return;
    if (spanFrom_ > 0)
        start = std::max(start, spanFrom_);
    if (spanTo_ >= 0)
        end = std::min(end, spanTo_);
    // Sound is kept as a span, from the earliest start to the latest end, so gaps inside it count
    // as read.
    if (count.first < 0 || start < count.first)
        count.first = start;
    count.last = std::max(count.last, end);
}

void DecoderGraph::ReadPictureFacts(GstCaps* caps) {
    ReadLook(caps, info_);
    info_.turns = static_cast<uint8_t>(std::max(0, turns_.load()));
    // A measured rate replaces the one from the caps only when the stream stated none and the
    // measurement worked.
    if (!rateStated_) {
        const double measured = MeasureFrameRate(path_);
        if (measured > 0)
            info_.frame_rate = measured;
    }
    // Every picture handed out is limited range: a full-range source is brought down to it.
    SetFullRangeInput(videoGrabber_, info_.colour_range == 2);
}

GstPadProbeReturn DecoderGraph::OnPictureCaps(GstPad*, GstPadProbeInfo* info, gpointer) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    gint n = 1, d = 1;
    // Caps without an aspect, or with a positive one, go through as they are.
    if (!caps || gst_caps_get_size(caps) == 0 ||
        !gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "pixel-aspect-ratio", &n,
                                    &d) ||
        (n > 0 && d > 0))
        return GST_PAD_PROBE_OK;
    // A file may state an aspect no converter takes (a negative one): its pixels are square.
    GstCaps* fixed = gst_caps_copy(caps);
    gst_caps_set_simple(fixed, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    GstEvent* replaced = gst_event_new_caps(fixed);
    gst_caps_unref(fixed);
    // The probe info held the reference to the old event, so that is released and the new event
    // takes its place with its own.
    gst_event_unref(event);
    GST_PAD_PROBE_INFO_DATA(info) = replaced;
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn DecoderGraph::OnFlipEvent(GstPad*, GstPadProbeInfo* info, gpointer p) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event && GST_EVENT_TYPE(event) == GST_EVENT_TAG) {
        GstTagList* tags = nullptr;
        gst_event_parse_tag(event, &tags);
        const int turns = TurnsOf(tags);
        // A negative result leaves the value from an earlier tag alone.
        if (turns >= 0)
            static_cast<DecoderGraph*>(p)->turns_ = turns;
    }
    return GST_PAD_PROBE_OK;
}

void DecoderGraph::Discover() {
    // The discoverer gives up after ten seconds; each field still unset is filled from the first
    // video stream that has it.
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

// A null callback leaves the grabber in place but delivers nothing. Start arms the grabbers; Stop
// and Abandon disarm them.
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
    {
        std::lock_guard lock(self->lock_);
        // The grabber's times are the file's; taking off origin_ makes them the caller's.
        start -= self->origin_;
        stop -= self->origin_;
        // Noted even for pictures passed over below, so a free-running position moves while the
        // lead before a range is decoded.
        self->lastVideoStop_ = stop;
        // A short sample is not a whole picture.
        const auto expected = static_cast<int64_t>(static_cast<double>(self->info_.width) *
                                                   self->info_.height * self->bytesPerPixel_);
        // Answering 1 without a callback skips the picture and lets the run go on; 0 is kept for a
        // caller that refused.
        if (length < expected)
            return 1;
        if (self->clipFrom_ >= 0 && start < self->clipFrom_ - kClipTolerance)
            return 1;  // decoded only to reach the start of the range
        // For an end at 20 s, a picture starting at 19.9995 already counts as past, since rounding
        // may put it just below.
        if (self->clipTo_ >= 0 && start >= self->clipTo_ - kClipTolerance) {
            self->videoPast_ = true;
            self->EndRangeWhenPast();
            return 1;
        }
    }
    // Called without the lock: a caller that waits in one stream's callback (for its encoder)
    // does not hold the other stream up, which would let that one run ahead when it is let go.
    const DSSampleCallback callback = self->parameters_.on_video_sample;
    const uint8_t ok =
        callback ? callback(self->parameters_.context, start, stop, data, length) : 1;
    std::lock_guard lock(self->lock_);
    // refused_ lets OnBusMessage tell an error that follows the caller's own refusal from a real
    // decoding failure.
    if (ok)
        ++self->pictures_;
    else
        self->refused_ = true;
    return ok;
}

uint8_t DecoderGraph::AudioAdapter(void* p, double start, double, uint8_t* data, int32_t length) {
    auto* self = static_cast<DecoderGraph*>(p);
    // Held through the callback as well, so Start and SetPosition cannot reset the sound line
    // halfway through a block.
    std::lock_guard sound(self->soundLock_);
    const int rate = self->info_.sample_rate;
    const int32_t frameBytes = 2 * std::max(1, self->info_.channels);
    // Less than one frame, or an unknown rate, gives nothing that could be placed.
    if (rate <= 0 || length < frameBytes)
        return 1;
    // Cleared by Start and by a seek, so the line starts anew at the first block after either.
    if (!self->audioDelivered_) {
        // What comes before the start of the range is cut.
        self->line_.Reset(rate, self->soundFrom_);
        self->audioDelivered_ = true;
    }
    // place.skip frames at the head of the block are dropped and place.silence frames go directly
    // before place.at. With silence 480 and at 48000, zeros fill 47520 to 48000 before the block
    // itself is handed over.
    const SoundLine::Placement place =
        self->line_.Place(start - self->origin_, length / frameBytes);
    if (!self->DeliverSound(place.at - place.silence, place.silence, nullptr) ||
        !self->DeliverSound(place.at, place.count, data + place.skip * frameBytes)) {
        std::lock_guard lock(self->lock_);
        self->refused_ = true;
        return 0;
    }
    return 1;
}

// Null data stands for silence. Positions count samples per channel from the caller's zero, and
// false means that the callback refused.
bool DecoderGraph::DeliverSound(int64_t at, int64_t samples, uint8_t* data) {
    const int rate = info_.sample_rate;
    const int32_t frameBytes = 2 * std::max(1, info_.channels);
    {
        std::lock_guard lock(lock_);
        if (clipTo_ >= 0) {
            // What lies past the end of the range is not handed over; reaching it ends the run.
            const int64_t end = std::llround(clipTo_ * rate);
            // At 48000 Hz with the range ending at 10 s, end is 480000 and the tolerance 48. A
            // block of 1024 at 479000 reaches 480024, so the stream is past, and 1000 samples
            // remain to be delivered. A block that begins beyond the end gets a negative count,
            // and the loop below does not run.
            if (at + samples >= end - std::llround(kClipTolerance * rate)) {
                audioPast_ = true;
                EndRangeWhenPast();
            }
            samples = std::min(samples, end - at);
        }
    }
    const DSSampleCallback callback = parameters_.on_audio_sample;
    while (samples > 0) {
        // Keeps the byte count within int32_t, which is what the callback takes. Stereo silence
        // goes out in blocks of at most 4096 x 4 = 16384 bytes.
        const int64_t n = data ? std::min<int64_t>(samples, INT32_MAX / frameBytes)
                               : std::min(samples, kSilenceBlock);
        const auto bytes = static_cast<int32_t>(n * frameBytes);
        uint8_t* block = data;
        if (!data) {
            // Zeroed again for each block, as the callback gets a writable pointer and may have
            // changed it.
            silence_.assign(static_cast<size_t>(bytes), 0);
            block = silence_.data();
        }
        // Times come from the sample position, not from adding up block lengths, so rounding does
        // not build up.
        const double from = static_cast<double>(at) / rate, to = static_cast<double>(at + n) / rate;
        if (callback && !callback(parameters_.context, from, to, block, bytes))
            return false;
        {
            std::lock_guard lock(lock_);
            (data ? soundSamples_ : silenceSamples_) += n;
            lastAudioStop_ = to;
        }
        at += n;
        samples -= n;
        if (data)
            data += bytes;
    }
    return true;
}

void DecoderGraph::EndRangeWhenPast() {
    // Callers hold lock_. Start sets the flag of a stream that is absent or not delivered, so a
    // file with pictures only does not wait for sound.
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
    // Resuming keeps the counts and the range as they were and does not call on_started again.
    if (state_ == State::Paused) {
        if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return false;
        state_ = State::Running;
        return true;
    }
    // A position set while stopped wins over the start of the range, for this one run.
    const double from = startAt_ ? *startAt_ : std::max(0.0, rangeStart_);
    startAt_.reset();
    {
        // Takes both locks without a deadlock against AudioAdapter, which takes lock_ while it
        // holds soundLock_.
        std::scoped_lock lock(soundLock_, lock_);
        lastVideoStop_ = lastAudioStop_ = 0;
        audioDelivered_ = false;
        // -1 switches the cut off; a start at 0 needs none.
        clipFrom_ = from > 0 ? from : -1;
        clipTo_ = rangeEnd_;
        soundFrom_ = from > 0 ? from : -1;
        pictures_ = soundSamples_ = silenceSamples_ = 0;
        refused_ = false;
        runEnd_ = DSRunNone;
        videoPast_ = !(info_.has_video && parameters_.deliver_video);
        audioPast_ = !(info_.has_audio && parameters_.deliver_audio);
        rangeDone_ = false;
    }
    {
        std::lock_guard reads(readLock_);
        // Raised before the pipeline leaves ready, so the decoders it makes carry the new number
        // and Report leaves older counts out.
        ++run_;
        videoDecoder_ = audioDecoder_ = nullptr;
        spanFrom_ = from > 0 ? from : -1;
        spanTo_ = rangeEnd_;
        spanOrigin_ = origin_;
    }
    // Told before the grabbers are armed, so on_started comes before the first sample.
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
        // A range from 10 s seeks to 7 s and one from 2 s to 0; origin_ is added back because the
        // seek is in the file's time.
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

// Brings a pipeline that failed back to stopped without telling the caller; EndRun adds that
// notice itself.
void DecoderGraph::Abandon() {
    ArmGrabbers(false);
    // A pipeline that will not go back to ready goes down to null, which the next start leaves
    // as it leaves ready.
    if (gst_element_set_state(pipeline_, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
        static_cast<void>(gst_element_set_state(pipeline_, GST_STATE_NULL));
    FlushBus();
    state_ = State::Stopped;
}

// Stop answers true both when it ended the run and gave the notice and when the graph was already
// stopped, so the notice is not given twice.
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
    // Setting a bus to flushing discards its waiting messages; it must be switched back or it
    // would take no more.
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
    // Leftover end or error messages of this run would otherwise end the next one.
    FlushBus();
    // Has to come before state_ changes, because NoteRunEnd ignores a stopped graph. A reason
    // noted earlier by OnBusMessage stays.
    NoteRunEnd(DSRunStopped);
    state_ = State::Stopped;
    if (parameters_.on_stopped)
        parameters_.on_stopped(parameters_.context);
    return true;
}

void DecoderGraph::NoteRunEnd(DSRunEnd end) {
    if (state_ == State::Closed || state_ == State::Stopped)
        return;  // the end of this run is told already, or there is none
    std::lock_guard lock(lock_);
    if (runEnd_ == DSRunNone)
        runEnd_ = end;
}

DSDeliveryReport DecoderGraph::Report() {
    DSDeliveryReport r{};
    r.video_decoded = info_.has_video;
    r.audio_decoded = info_.has_audio;
    r.file_video = r.video_decoded || unknownVideo_;
    r.file_audio = r.audio_decoded || unknownAudio_;
    {
        std::lock_guard lock(padLock_);
        std::snprintf(r.missing_type, sizeof r.missing_type, "%s", missingType_.c_str());
    }
    bool ranged = false;
    {
        std::lock_guard lock(lock_);
        r.run_end = state_ == State::Stopped ? runEnd_ : DSRunNone;
        r.pictures = pictures_;
        // At least 1, so a file without sound does not divide by zero.
        const double rate = std::max(1, info_.sample_rate);
        r.sound = static_cast<double>(soundSamples_) / rate;
        r.silence = static_cast<double>(silenceSamples_) / rate;
    }
    {
        std::lock_guard reads(readLock_);
        ranged = spanFrom_ > 0 || spanTo_ >= 0;
        for (const auto& count : reads_) {
            // Only counts from the current run, and from the decoder behind a delivered branch,
            // are used; decoders of dropped streams are counted too but left out here.
            if (count->run != run_)
                continue;
            if (count->video && count->decoder == videoDecoder_)
                r.pictures_read = count->pictures;
            else if (!count->video && count->decoder == audioDecoder_ && count->first >= 0)
                r.sound_read = std::max(0.0, count->last - count->first);
        }
    }
    // A stream no decoder reads is short whatever the run; what a run delivered counts once it
    // ended by itself.
    const bool judged = r.run_end == DSRunFinished || r.run_end == DSRunFailed;
    // Less than half counts as short: with 100 pictures read, 49 delivered gives 98 < 100 and is
    // short, while 50 is not. No pictures at all is short as well, unless a range was set and none
    // was read inside it.
    if (parameters_.deliver_video && r.file_video &&
        (!r.video_decoded || (judged && ((r.pictures == 0 && (r.pictures_read > 0 || !ranged)) ||
                                         r.pictures * 2 < r.pictures_read))))
        r.shortfall |= DSShortPictures;
    if (parameters_.deliver_audio && r.file_audio &&
        (!r.audio_decoded || (judged && ((r.sound == 0 && (r.sound_read > 0 || !ranged)) ||
                                         r.sound * 2 < r.sound_read))))
        r.shortfall |= DSShortSound;
    return r;
}

gboolean DecoderGraph::OnBusMessage(GstBus*, GstMessage* message, gpointer p) {
    auto* self = static_cast<DecoderGraph*>(p);
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_EOS:
            // The reason is noted before EndRun, since Stop would otherwise record the run as
            // stopped by the caller.
            self->NoteRunEnd(DSRunFinished);
            self->EndRun();
            break;
        case GST_MESSAGE_ERROR: {
            bool refused = false;
            {
                std::lock_guard lock(self->lock_);
                refused = self->refused_;
            }
            self->NoteRunEnd(refused ? DSRunStopped : DSRunFailed);
            self->EndRun();
            break;
        }
        case GST_MESSAGE_APPLICATION:
            if (gst_message_has_name(message, kRangeDone)) {
                self->NoteRunEnd(DSRunFinished);
                self->EndRun();
            }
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
    // The sink asks for its window from the thread that creates it, and the answer must be given
    // before this returns, or it opens a window of its own.
    const uintptr_t window = self->window_;
    if (window && gst_is_video_overlay_prepare_window_handle_message(message))
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(GST_MESSAGE_SRC(message)), window);
    return GST_BUS_PASS;
}

bool DecoderGraph::SetDisplayWindow(uintptr_t window) {
    // Remembered even while closed, so that Open can apply it later.
    window_ = window;
    if (state_ == State::Closed)
        return false;
    // autovideosink is a bin around the real renderer; a fakesink is not and has no window.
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
    // Free-running sinks ignore the clock, so the position is the end of the last sample. With
    // both streams the slower one counts: pictures at 12 s and sound at 11.5 s give 11.5.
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
    // When no position is known the start of the range is given; the answer is true only if that
    // is because the graph is stopped.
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
        // A stopped pipeline has no running stream to seek in, so the position waits for the next
        // Start.
        startAt_ = seconds;
        return true;
    }
    {
        std::scoped_lock lock(soundLock_, lock_);
        audioDelivered_ = false;  // the sound starts over where the seek lands
        // The cut at the start is switched off, or a seek to before the range would have its
        // samples dropped.
        clipFrom_ = -1;
        soundFrom_ = -1;
    }
    // The key frame at or before the position; the end of the range stays.
    return gst_element_seek(pipeline_, 1.0, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                            GST_SEEK_TYPE_SET,
                            static_cast<gint64>((seconds + origin_) * GST_SECOND),
                            GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
}

bool DecoderGraph::SetAudioStream(int32_t index) {
    // The choice is used while Open connects the streams, so it is refused afterwards.
    if (state_ != State::Closed || index < 0 || index > 255)
        return false;
    audioChoice_ = index;
    return true;
}

bool DecoderGraph::SetDecodeRange(double start, double end) {
    // Stored even when the answer is false, so a range set before opening still counts.
    rangeStart_ = limits::RangeTime(start);
    rangeEnd_ = limits::RangeTime(end);
    return state_ != State::Closed;  // applied by every start from stopped
}

int32_t DecoderGraph::GetState() const {
    // A closed graph reports stopped as well.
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
    // Kept even when no volume element exists yet; Open applies it once the sound branch is built.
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
    // Set directly, because SetParameters would open with renderers allowed. No formats are
    // listed, so any raw format is taken and no pixel format code is reported.
    graph.parameters_ = p;
    graph.path_ = path;
    // Reading what a file holds shows and plays nothing.
    const bool opened = graph.Open(false);
    *info = graph.info_;
    return opened && info->ok;
}

}  // namespace ferrule

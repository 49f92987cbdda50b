/*
 * Finds out about a source what the caps of its decoded pads do not tell. RateStated and
 * DecoderBehind share one walk upstream to the decoder's sink pad, whose caps still carry what was
 * known before decoding. MeasureFrameRate runs a short-lived pipeline of its own instead: decoded
 * pads get a fakesink, a probe gathers picture times on the streaming threads under a lock, and
 * the calling thread waits, shuts the pipeline down and works out the rate from the steps between
 * the times. ReadLook and TurnsOf only translate caps and tags into plain numbers.
 */
#include "StreamFacts.h"

#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace ferrule {

namespace {

// Lets a unique_ptr own one pad reference, so that early returns in the walk below drop it.
struct PadFree {
    void operator()(GstPad* p) const { gst_object_unref(p); }
};
using PadPtr = std::unique_ptr<GstPad, PadFree>;

// The pad a ghost pad stands for, at the end of any chain of them.
PadPtr RealPad(GstPad* pad) {
    // Takes a reference of its own: the loop drops pads as it goes on, and the caller's must
    // survive that.
    PadPtr p(GST_PAD(gst_object_ref(pad)));
    // The target arrives with a reference, fetched before reset lets go of the ghost pad. A ghost
    // pad without a target ends the loop with null.
    while (p && GST_IS_GHOST_PAD(p.get()))
        p.reset(gst_ghost_pad_get_target(GST_GHOST_PAD(p.get())));
    return p;
}

}  // namespace

// Searches the element's class string, such as "Codec/Decoder/Video". Bins like decodebin carry
// the word too, so the answer alone does not mean a single codec.
bool IsDecoder(GstElement* e) {
    const char* klass =
        gst_element_class_get_metadata(GST_ELEMENT_GET_CLASS(e), GST_ELEMENT_METADATA_KLASS);
    return klass && std::strstr(klass, "Decoder");
}

namespace {

// The sink pad of the decoder that makes a decoded pad's stream, or null: upstream through the
// converters and queues to the first element that decodes.
PadPtr DecoderInput(GstPad* decodedPad) {
    PadPtr pad = RealPad(decodedPad);
    // At most 16 elements are looked at, which bounds the walk in whatever graph it meets.
    for (int depth = 0; pad && depth < 16; ++depth) {
        GstElement* element = gst_pad_get_parent_element(pad.get());
        if (!element)
            return nullptr;
        PadPtr sink(gst_element_get_static_pad(element, "sink"));
        const bool decoder = IsDecoder(element);
        gst_object_unref(element);
        // A decoder is the end of the walk. An element without a pad named "sink" ends it too, and
        // then the result is null even for a decoder, as the moved pointer is empty.
        if (!sink || decoder)
            return decoder ? std::move(sink) : nullptr;
        GstPad* peer = gst_pad_get_peer(sink.get());
        if (!peer)
            return nullptr;
        // RealPad takes its own reference, so the peer's can be dropped right after.
        pad = RealPad(peer);
        gst_object_unref(peer);
    }
    return nullptr;
}

}  // namespace

// Answers true as well when no decoder is found or its input has no caps yet: only caps that are
// there and lack a usable rate count as not stating one.
bool RateStated(GstPad* decodedPad) {
    // The decoder's input says what the demuxer knew.
    const PadPtr sink = DecoderInput(decodedPad);
    GstCaps* caps = sink ? gst_pad_get_current_caps(sink.get()) : nullptr;
    if (!caps)
        return true;
    // A rate of 0/1, which GStreamer uses for variable or unknown, fails the test on n like a
    // missing field does.
    gint n = 0, d = 0;
    const bool stated =
        gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "framerate", &n, &d) && n > 0 &&
        d > 0;
    gst_caps_unref(caps);
    return stated;
}

GstElement* DecoderBehind(GstPad* decodedPad) {
    const PadPtr sink = DecoderInput(decodedPad);
    GstElement* decoder = sink ? gst_pad_get_parent_element(sink.get()) : nullptr;
    if (decoder)
        gst_object_unref(decoder);  // the bin holds it; only compared
    return decoder;
}

namespace {

// Shared by MeasureFrameRate and the streaming threads. The lock guards times; pipeline is set
// before anything starts and only read afterwards. It lives on MeasureFrameRate's stack, so no
// callback may outlast that call.
struct Timestamps {
    std::mutex lock;
    std::vector<GstClockTime> times;
    GstElement* pipeline = nullptr;
};

// Enough times to stop at: 48 pictures give 47 steps, about 1.9 seconds of video at 25 fps.
constexpr size_t kMeasured = 48;

GstPadProbeReturn OnBuffer(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* t = static_cast<Timestamps*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    std::lock_guard lock(t->lock);
    if (buffer && GST_BUFFER_PTS_IS_VALID(buffer) && t->times.size() < kMeasured)
        t->times.push_back(GST_BUFFER_PTS(buffer));
    return GST_PAD_PROBE_OK;
}

// Runs for each pad the source adds, sound included, as a stream left unlinked could stop the
// others with an error. Caps may not be set yet, and then the possible ones tell whether it is
// video.
void OnPad(GstElement*, GstPad* pad, gpointer data) {
    auto* t = static_cast<Timestamps*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const bool video =
        caps && gst_caps_get_size(caps) > 0 &&
        g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video/");
    if (caps)
        gst_caps_unref(caps);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!sink)
        return;
    // Without sync the pictures run through as fast as they decode; without async a sink added
    // late does not hold up the pipeline's state change.
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    if (!gst_bin_add(GST_BIN(t->pipeline), sink)) {
        gst_object_unref(sink);
        return;
    }
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    // The probe is in place before the pads are linked, so the first picture is counted too.
    if (video)
        gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, OnBuffer, t, nullptr);
    // A stream whose sink does not start or link is not-linked: the error that follows ends the
    // measuring with what was counted.
    if (gst_element_sync_state_with_parent(sink))
        static_cast<void>(gst_pad_link(pad, sinkPad));
    gst_object_unref(sinkPad);
}

// Takes the nearest common rate when it is less than 1% away: 29.9 becomes 30000/1001, while 15 is
// far from 24000/1001 and stays 15.
double Snapped(double rate) {
    static const double kCommon[] = {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50,
                                     60000.0 / 1001, 60};
    const double* nearest = std::min_element(
        std::begin(kCommon), std::end(kCommon),
        [rate](double a, double b) { return std::abs(a - rate) < std::abs(b - rate); });
    return std::abs(*nearest - rate) < 0.01 * *nearest ? *nearest : rate;
}

}  // namespace

double MeasureFrameRate(const std::string& path) {
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    if (!uri)
        return 0;
    Timestamps t;
    t.pipeline = gst_pipeline_new("ferrule-rate");
    GstElement* source = gst_element_factory_make("uridecodebin", nullptr);
    if (!t.pipeline || !source) {
        g_free(uri);
        if (source)
            gst_object_unref(source);
        if (t.pipeline)
            gst_object_unref(t.pipeline);
        return 0;
    }
    g_object_set(source, "uri", uri, nullptr);
    g_free(uri);
    g_signal_connect(source, "pad-added", G_CALLBACK(OnPad), &t);
    if (!gst_bin_add(GST_BIN(t.pipeline), source)) {
        gst_object_unref(source);
        gst_object_unref(t.pipeline);
        return 0;
    }
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(t.pipeline));
    if (gst_element_set_state(t.pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        // Blocks the caller for about ten seconds at most. The bus is popped right here, so no
        // main loop is needed, and the 20 ms slices let the count be checked in between. A short
        // file ends the wait by its end-of-stream.
        const gint64 deadline = g_get_monotonic_time() + 10 * G_TIME_SPAN_SECOND;
        while (g_get_monotonic_time() < deadline) {
            {
                std::lock_guard lock(t.lock);
                if (t.times.size() >= kMeasured)
                    break;
            }
            GstMessage* m = gst_bus_timed_pop_filtered(
                bus, 20 * GST_MSECOND,
                static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
            if (m) {
                gst_message_unref(m);
                break;
            }
        }
    }
    // Stops the streaming threads, so no probe touches t after this. It has to come before t goes
    // out of scope.
    static_cast<void>(gst_element_set_state(t.pipeline, GST_STATE_NULL));  // does not fail
    gst_object_unref(bus);
    gst_object_unref(t.pipeline);
    std::vector<GstClockTime> times;
    {
        std::lock_guard lock(t.lock);
        times = t.times;
    }
    // Pictures may come out of time order, and a repeated time would add a step of zero that pulls
    // the median down.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    if (times.size() < 2)
        return 0;
    // The mean of the usual steps between pictures: a picture the decoder keeps to itself
    // (hidden frames of VP8 and VP9) leaves a longer one, which does not count.
    std::vector<GstClockTime> steps;
    for (size_t i = 1; i < times.size(); ++i)
        steps.push_back(times[i] - times[i - 1]);
    // nth_element reorders, so it works on a copy. With an even number of steps this picks the
    // upper of the middle two.
    std::vector<GstClockTime> sorted = steps;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = static_cast<double>(sorted[sorted.size() / 2]);
    double sum = 0;
    int usual = 0;
    // Steps of 40, 40, 80 and 40 ms have a median of 40, so those up to 60 count: 3 steps in 120
    // ms make 25 fps. The mean evens out rounded stamps: 33, 33 and 34 ms give 30, where the
    // median alone would give 30.3.
    for (GstClockTime step : steps) {
        if (static_cast<double>(step) <= 1.5 * median) {
            sum += static_cast<double>(step);
            ++usual;
        }
    }
    return sum > 0 ? Snapped(usual * static_cast<double>(GST_SECOND) / sum) : 0;
}

// Leaves info untouched when there are no caps or they do not describe video.
void ReadLook(GstCaps* caps, GraphMediaInfo& info) {
    GstVideoInfo video;
    if (!caps || !gst_video_info_from_caps(&video, caps))
        return;
    int n = GST_VIDEO_INFO_PAR_N(&video), d = GST_VIDEO_INFO_PAR_D(&video);
    if (n > 0 && d > 0) {
        // Within 16 bits, as near as halving keeps it.
        while (n > 0xFFFF || d > 0xFFFF) {
            // 100000/90000 becomes 50000/45000. The floor of 1 keeps a very lopsided ratio from
            // ending in a zero.
            n = std::max(1, n / 2);
            d = std::max(1, d / 2);
        }
        info.aspect_num = static_cast<uint16_t>(n);
        info.aspect_den = static_cast<uint16_t>(d);
    }
    // Without colorimetry in the caps GStreamer assumes one; the source said nothing.
    info.colour_range = 0;
    info.colour_matrix = info.colour_primaries = info.colour_transfer = 2;
    if (!gst_structure_has_field(gst_caps_get_structure(caps, 0), "colorimetry"))
        return;
    const GstVideoColorimetry& c = GST_VIDEO_INFO_COLORIMETRY(&video);
    info.colour_range = c.range == GST_VIDEO_COLOR_RANGE_0_255    ? 2
                        : c.range == GST_VIDEO_COLOR_RANGE_16_235 ? 1
                                                                  : 0;
    // A code of 0, or one that does not fit a byte, is told as 2, unspecified.
    auto code = [](guint iso) { return static_cast<uint8_t>(iso > 0 && iso < 256 ? iso : 2); };
    info.colour_matrix = code(gst_video_color_matrix_to_iso(c.matrix));
    info.colour_primaries = code(gst_video_color_primaries_to_iso(c.primaries));
    info.colour_transfer = code(gst_video_transfer_function_to_iso(c.transfer));
}

// Other values, "rotate-0" and the flipped ones among them, give 0 turns, which differs from the
// -1 for no tag. The string is a copy and is freed here.
int TurnsOf(const GstTagList* tags) {
    gchar* orientation = nullptr;
    if (!tags || !gst_tag_list_get_string(tags, GST_TAG_IMAGE_ORIENTATION, &orientation))
        return -1;
    int turns = 0;
    if (std::strcmp(orientation, "rotate-90") == 0)
        turns = 1;
    else if (std::strcmp(orientation, "rotate-180") == 0)
        turns = 2;
    else if (std::strcmp(orientation, "rotate-270") == 0)
        turns = 3;
    g_free(orientation);
    return turns;
}

}  // namespace ferrule

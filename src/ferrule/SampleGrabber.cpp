/*
 * Implements an element that passes buffers downstream and shows them to a plain callback while
 * one is set and the grabber is armed. TransformCaps first limits negotiation to the accepted
 * caps, SetCaps then derives row order and byte rate from the agreed format, and TransformIp uses
 * these to time and deliver the buffers. Level conversion and row reversal work on a private copy,
 * so downstream still gets the original. One mutex guards the settings and is held during the
 * callback, which makes the setters wait for a delivery in progress.
 */
#include "SampleGrabber.h"

#include <gst/base/gstbasetransform.h>
#include <gst/video/video.h>

#include <array>
#include <vector>

namespace {

struct FerruleGrabber {
    // Must stay the first member: GObject treats a pointer to the instance as a pointer to its
    // parent type.
    GstBaseTransform parent;
    GMutex lock;  // the callback, the accepted caps and the armed flag
    // An owned reference; null accepts any caps.
    GstCaps* accepted;
    ferrule::GrabberCallback callback;
    void* user;
    gboolean armed;
    // Video: RGB is delivered bottom-up, the way the program's pictures are stored.
    gboolean flip;
    GstVideoInfo video;
    // Scratch copy reused from buffer to buffer, so a pointer into it holds good only during the
    // callback. It is a pointer because GObject zero-fills the instance and runs no C++
    // constructors; init creates the vector and Finalize deletes it.
    std::vector<uint8_t>* flipped;
    // Audio: bytes per second, for buffers without a duration.
    gint bytesPerSecond;
    // Stream time of the first buffer that ever passed, or none.
    GstClockTime first;
    // Video: YUV pictures of full-range levels are handed over at limited range.
    gboolean fullRange;
};

struct FerruleGrabberClass {
    GstBaseTransformClass parent_class;
};

GType ferrule_grabber_get_type();
#define FERRULE_GRABBER(obj) (reinterpret_cast<FerruleGrabber*>(obj))

// Generates ferrule_grabber_get_type and ferrule_grabber_parent_class, and expects the functions
// ferrule_grabber_class_init and ferrule_grabber_init under exactly these names.
G_DEFINE_TYPE(FerruleGrabber, ferrule_grabber, GST_TYPE_BASE_TRANSFORM)

GstStaticPadTemplate kSink =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
GstStaticPadTemplate kSrc =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

// The format is the same on both sides, so the direction is ignored. An empty result tells the
// base class that the caps do not fit. The caller owns the returned reference.
GstCaps* TransformCaps(GstBaseTransform* trans, GstPadDirection, GstCaps* caps, GstCaps* filter) {
    FerruleGrabber* self = FERRULE_GRABBER(trans);
    g_mutex_lock(&self->lock);
    GstCaps* result =
        self->accepted ? gst_caps_intersect(caps, self->accepted) : gst_caps_ref(caps);
    g_mutex_unlock(&self->lock);
    if (filter) {
        // Intersecting with the filter first keeps the filter's order of preference.
        GstCaps* both = gst_caps_intersect_full(filter, result, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(result);
        result = both;
    }
    return result;
}

gboolean SetCaps(GstBaseTransform* trans, GstCaps* incaps, GstCaps*) {
    FerruleGrabber* self = FERRULE_GRABBER(trans);
    const GstStructure* s = gst_caps_get_structure(incaps, 0);
    // Both values are reset because the format can change in mid-stream, and a leftover byte rate
    // would make TransformIp time video as audio.
    self->flip = FALSE;
    self->bytesPerSecond = 0;
    if (gst_structure_has_name(s, "video/x-raw") &&
        gst_video_info_from_caps(&self->video, incaps)) {
        const GstVideoFormat f = GST_VIDEO_INFO_FORMAT(&self->video);
        // Only these two RGB layouts are turned over; YUV pictures keep their row order.
        self->flip = f == GST_VIDEO_FORMAT_BGR || f == GST_VIDEO_FORMAT_BGRx;
    } else if (gst_structure_has_name(s, "audio/x-raw")) {
        gint rate = 0, channels = 0;
        gst_structure_get_int(s, "rate", &rate);
        gst_structure_get_int(s, "channels", &channels);
        // Two bytes per sample, as for 16-bit PCM: 48000 Hz in stereo gives 48000 * 2 * 2 = 192000
        // bytes per second.
        self->bytesPerSecond = rate * channels * 2;
    }
    return TRUE;
}

// A flush stop marks the end of a seek's flush. Arming here, and not when the seek is requested,
// keeps buffers from before the seek away from the callback. The parent class must still get the
// event to reset its segment and pass it on.
gboolean SinkEvent(GstBaseTransform* trans, GstEvent* event) {
    FerruleGrabber* self = FERRULE_GRABBER(trans);
    if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
        g_mutex_lock(&self->lock);
        self->armed = TRUE;
        g_mutex_unlock(&self->lock);
    }
    return GST_BASE_TRANSFORM_CLASS(ferrule_grabber_parent_class)->sink_event(trans, event);
}

// Full-range luma and chroma levels brought to limited range, in place.
void ToLimitedRange(const GstVideoInfo& video, uint8_t* frame) {
    // Entry 0 is for luma, entry 1 for chroma; both are computed once and then only read.
    static const auto tables = [] {
        std::array<std::array<uint8_t, 256>, 2> t{};
        for (int v = 0; v < 256; ++v) {
            // Maps 0..255 to 16..235, with 127 added to round to nearest: 255 gives 16 + 55972 /
            // 255 = 16 + 219 = 235.
            t[0][v] = static_cast<uint8_t>(16 + (v * 219 + 127) / 255);
            // Chroma is scaled around its neutral value 128, which stays 128. Integer division
            // cuts towards zero, so the rounding term takes the sign of the difference: 0 gives
            // 128 - 28799 / 255 = 128 - 112 = 16, and 255 gives 128 + 112 = 240.
            t[1][v] = static_cast<uint8_t>(128 + ((v - 128) * 224 + (v >= 128 ? 127 : -127)) / 255);
        }
        return t;
    }();
    const GstVideoFormatInfo* format = video.finfo;
    const guint width = GST_VIDEO_INFO_WIDTH(&video), height = GST_VIDEO_INFO_HEIGHT(&video);
    if (GST_VIDEO_FORMAT_INFO_N_PLANES(format) == 1) {
        // Packed 4:2:2: luma and chroma bytes alternate, luma first for YUY2.
        const gsize stride = GST_VIDEO_INFO_PLANE_STRIDE(&video, 0);
        // 0 when luma sits at byte 0 of a pair, 1 when it does not. For YUY2 byte 0 therefore
        // takes the luma table; for UYVY (0 + 1) % 2 is 1, so byte 0 takes the chroma table and
        // byte 1 the luma table.
        const int lumaFirst = GST_VIDEO_FORMAT_INFO_POFFSET(format, 0) == 0 ? 0 : 1;
        for (guint y = 0; y < height; ++y) {
            // Rows are addressed by stride, but only the two bytes per pixel are converted;
            // padding at the end of a row stays as it is.
            uint8_t* row = frame + GST_VIDEO_INFO_PLANE_OFFSET(&video, 0) + y * stride;
            for (guint x = 0; x < 2 * width; ++x)
                row[x] = tables[(x + lumaFirst) % 2 == 0 ? 0 : 1][row[x]];
        }
        return;
    }
    for (guint plane = 0; plane < GST_VIDEO_FORMAT_INFO_N_PLANES(format); ++plane) {
        const auto& table = tables[plane == 0 ? 0 : 1];
        const guint component = plane;
        // Subsampled sizes round up: in 4:2:0 a width of 1920 gives 960 chroma samples, and a
        // width of 5 gives 3.
        const guint w = GST_VIDEO_FORMAT_INFO_SCALE_WIDTH(format, component, width);
        const guint h = GST_VIDEO_FORMAT_INFO_SCALE_HEIGHT(format, component, height);
        const gsize stride = GST_VIDEO_INFO_PLANE_STRIDE(&video, plane);
        for (guint y = 0; y < h; ++y) {
            uint8_t* row = frame + GST_VIDEO_INFO_PLANE_OFFSET(&video, plane) + y * stride;
            for (guint x = 0; x < w; ++x)
                row[x] = table[row[x]];
        }
    }
}

double Seconds(GstClockTime t) {
    return static_cast<double>(t) / GST_SECOND;
}

// Works out the buffer's time span, then delivers it if a callback is set and armed. The buffer
// itself goes on downstream whether or not it was delivered.
GstFlowReturn TransformIp(GstBaseTransform* trans, GstBuffer* buffer) {
    FerruleGrabber* self = FERRULE_GRABBER(trans);
    g_mutex_lock(&self->lock);
    GstClockTime start = GST_BUFFER_PTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(start))
        start = 0;
    // Stream time: after a seek the times stay relative to the start of the file.
    const guint64 stream = gst_segment_to_stream_time(&trans->segment, GST_FORMAT_TIME, start);
    // A timestamp outside the segment has no stream time; the buffer's own timestamp is then used.
    if (GST_CLOCK_TIME_IS_VALID(stream))
        start = stream;
    // Recorded before the delivery test, so FirstTime also works with no callback set or while
    // disarmed. Once set it stays, and a buffer without a timestamp does not count as the first.
    if (!GST_CLOCK_TIME_IS_VALID(self->first) && GST_BUFFER_PTS_IS_VALID(buffer))
        self->first = start;
    if (!self->callback || !self->armed) {
        g_mutex_unlock(&self->lock);
        return GST_FLOW_OK;
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        g_mutex_unlock(&self->lock);
        return GST_FLOW_ERROR;
    }
    GstClockTime duration = GST_BUFFER_DURATION(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(duration)) {
        // SetCaps leaves the byte rate above zero only for audio, so it decides the case: 19200
        // bytes at 192000 per second last 0.1 s. Video takes one frame period, 0.04 s at 25/1.
        // With neither known, the span is empty.
        if (self->bytesPerSecond > 0)
            duration = gst_util_uint64_scale(map.size, GST_SECOND, self->bytesPerSecond);
        else if (GST_VIDEO_INFO_FPS_N(&self->video) > 0)
            duration = gst_util_uint64_scale(GST_SECOND, GST_VIDEO_INFO_FPS_D(&self->video),
                                             GST_VIDEO_INFO_FPS_N(&self->video));
        else
            duration = 0;
    }
    uint8_t* data = map.data;
    // The conversion touches a whole frame by the format's offsets, so a buffer shorter than that
    // is handed over unconverted.
    if (self->fullRange && GST_VIDEO_INFO_IS_YUV(&self->video) &&
        map.size >= GST_VIDEO_INFO_SIZE(&self->video)) {
        // Copied before converting: the buffer is mapped for reading only and may be shared with
        // other elements.
        self->flipped->assign(map.data, map.data + map.size);
        ToLimitedRange(self->video, self->flipped->data());
        data = self->flipped->data();
    } else if (self->flip) {
        // Rows in reverse order, into a copy: the buffer may be shared.
        const gsize stride = GST_VIDEO_INFO_PLANE_STRIDE(&self->video, 0);
        const gint rows = GST_VIDEO_INFO_HEIGHT(&self->video);
        // With 480 rows, row 0 of the buffer lands in row 479 of the copy. A buffer too short for
        // all its rows is delivered in its original order.
        if (stride * rows <= map.size) {
            self->flipped->resize(map.size);
            for (gint y = 0; y < rows; ++y)
                memcpy(self->flipped->data() + (rows - 1 - y) * stride, map.data + y * stride,
                       stride);
            data = self->flipped->data();
        }
    }
    // The lock is held here and is not recursive, so a callback that calls one of this grabber's
    // setters would block for ever.
    const uint8_t ok = self->callback(self->user, Seconds(start), Seconds(start + duration), data,
                                      static_cast<int32_t>(map.size));
    // Only now, because data may still point into the mapping during the callback.
    gst_buffer_unmap(buffer, &map);
    g_mutex_unlock(&self->lock);
    // Reported after the unlock: posting an error can run a bus sync handler in this very thread,
    // and that handler may call a function that takes the lock.
    if (!ok) {
        GST_ELEMENT_ERROR(self, STREAM, FAILED, ("The receiver refused a sample."), (nullptr));
        return GST_FLOW_ERROR;
    }
    return GST_FLOW_OK;
}

// Frees what the instance owns before the parent class, whose finalize must come last.
void Finalize(GObject* object) {
    FerruleGrabber* self = FERRULE_GRABBER(object);
    if (self->accepted)
        gst_caps_unref(self->accepted);
    delete self->flipped;
    g_mutex_clear(&self->lock);
    G_OBJECT_CLASS(ferrule_grabber_parent_class)->finalize(object);
}

void ferrule_grabber_class_init(FerruleGrabberClass* klass) {
    GObjectClass* object = G_OBJECT_CLASS(klass);
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* trans = GST_BASE_TRANSFORM_CLASS(klass);
    object->finalize = Finalize;
    gst_element_class_add_static_pad_template(element, &kSink);
    gst_element_class_add_static_pad_template(element, &kSrc);
    gst_element_class_set_static_metadata(element, "SampleGrabber", "Filter",
                                          "Hands every buffer to a callback", "Reelcast");
    trans->transform_caps = TransformCaps;
    trans->set_caps = SetCaps;
    trans->sink_event = SinkEvent;
    trans->transform_ip = TransformIp;
    // In passthrough mode the base class calls transform_ip only if this is set; without it no
    // buffer would reach the callback.
    trans->transform_ip_on_passthrough = TRUE;
}

void ferrule_grabber_init(FerruleGrabber* self) {
    g_mutex_init(&self->lock);
    self->accepted = nullptr;
    self->callback = nullptr;
    self->user = nullptr;
    // Armed from the start, so delivery does not need a seek first.
    self->armed = TRUE;
    self->flip = FALSE;
    self->flipped = new std::vector<uint8_t>();
    self->bytesPerSecond = 0;
    self->first = GST_CLOCK_TIME_NONE;
    self->fullRange = FALSE;
    gst_video_info_init(&self->video);
    // The data is only read: buffers pass through untouched, nothing is copied.
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), TRUE);
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), TRUE);
}

}  // namespace

namespace ferrule {

GstElement* MakeSampleGrabber(const char* name) {
    // Registered once per process, and a failure is remembered, so later calls return null too.
    // Without a rank the element is never plugged automatically.
    static const gboolean registered =
        gst_element_register(nullptr, "ferrulegrabber", GST_RANK_NONE, ferrule_grabber_get_type());
    if (!registered)
        return nullptr;
    return gst_element_factory_make("ferrulegrabber", name);
}

void SetAcceptedMediaType(GstElement* grabber, GstCaps* caps) {
    FerruleGrabber* self = FERRULE_GRABBER(grabber);
    g_mutex_lock(&self->lock);
    if (self->accepted)
        gst_caps_unref(self->accepted);
    self->accepted = caps ? gst_caps_ref(caps) : nullptr;
    g_mutex_unlock(&self->lock);
    // Outside the lock, because renegotiation leads back to TransformCaps, which takes the same
    // mutex.
    gst_base_transform_reconfigure_sink(GST_BASE_TRANSFORM(grabber));
}

GstCaps* GetConnectedMediaType(GstElement* grabber) {
    GstPad* pad = gst_element_get_static_pad(grabber, "sink");
    GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (pad)
        gst_object_unref(pad);
    return caps;
}

// The callback and its user pointer change together under the lock, so a buffer never meets a new
// callback with an old pointer.
void SetCallback(GstElement* grabber, GrabberCallback callback, void* user) {
    FerruleGrabber* self = FERRULE_GRABBER(grabber);
    g_mutex_lock(&self->lock);
    self->callback = callback;
    self->user = user;
    g_mutex_unlock(&self->lock);
}

void SetFullRangeInput(GstElement* grabber, bool full) {
    FerruleGrabber* self = FERRULE_GRABBER(grabber);
    g_mutex_lock(&self->lock);
    self->fullRange = full;
    g_mutex_unlock(&self->lock);
}

double FirstTime(GstElement* grabber) {
    FerruleGrabber* self = FERRULE_GRABBER(grabber);
    g_mutex_lock(&self->lock);
    const GstClockTime first = self->first;
    g_mutex_unlock(&self->lock);
    return GST_CLOCK_TIME_IS_VALID(first) ? Seconds(first) : -1;
}

// Once this returns, no callback is running and none starts until SinkEvent sees a flush stop. It
// therefore belongs before the seek: after the seek's flush it would keep delivery off until
// another one.
void DisarmUntilFlush(GstElement* grabber) {
    FerruleGrabber* self = FERRULE_GRABBER(grabber);
    g_mutex_lock(&self->lock);
    self->armed = FALSE;
    g_mutex_unlock(&self->lock);
}

}  // namespace ferrule

/*
 * Puts a probe on the WAV reader's output that multiplies the times going downstream by a factor
 * and divides those of seeks coming back up. Each watched pad has its own factor, which starts at
 * 1 and is worked out anew whenever a caps event passes; as long as it is 1 nothing is changed.
 * OnPad sorts what passes: caps go to StretchFor, answered queries to OnAnswer, buffers and other
 * events to OnOutput. This relies on caps coming before the segment and the buffers they describe.
 */
#include "WavTiming.h"

#include <cmath>

namespace ferrule {

namespace {

// How many times longer the true times are than the reader's.
double* StretchOf(gpointer data) {
    return static_cast<double*>(data);
}

// Keeps an unset time unset, and turns a result too large for a signed 64-bit time into an unset
// one, so the cast cannot overflow.
GstClockTime Stretched(GstClockTime t, double by) {
    if (!GST_CLOCK_TIME_IS_VALID(t))
        return t;
    const double scaled = std::round(static_cast<double>(t) * by);
    return scaled >= static_cast<double>(G_MAXINT64) ? GST_CLOCK_TIME_NONE
                                                     : static_cast<GstClockTime>(scaled);
}

GstPadProbeReturn OnOutput(GstPad*, GstPadProbeInfo* info, gpointer data) {
    const double by = *StretchOf(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        // The buffer may be shared, and making it writable may then return a copy. The old pointer
        // is given up here, so the new one must go back into the probe info.
        GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
        GST_BUFFER_PTS(buffer) = Stretched(GST_BUFFER_PTS(buffer), by);
        GST_BUFFER_DTS(buffer) = Stretched(GST_BUFFER_DTS(buffer), by);
        GST_BUFFER_DURATION(buffer) = Stretched(GST_BUFFER_DURATION(buffer), by);
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event)
        return GST_PAD_PROBE_OK;
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        const GstSegment* in = nullptr;
        gst_event_parse_segment(event, &in);
        // Segments in bytes or other formats hold no times to correct.
        if (!in || in->format != GST_FORMAT_TIME)
            return GST_PAD_PROBE_OK;
        // The event's own segment is read-only, so a copy is changed and sent in a new event. Its
        // times must grow along with the buffers': at a factor of 2 a stop of 10 s becomes 20 s,
        // and without that a buffer moved to 15 s would lie outside the segment and be cut.
        GstSegment segment;
        gst_segment_copy_into(in, &segment);
        segment.start = Stretched(segment.start, by);
        segment.stop = Stretched(segment.stop, by);
        segment.time = Stretched(segment.time, by);
        segment.position = Stretched(segment.position, by);
        segment.duration = Stretched(segment.duration, by);
        segment.base = Stretched(segment.base, by);
        GstEvent* fixed = gst_event_new_segment(&segment);
        // The sequence number ties the segment to the seek that caused it, so the replacement
        // keeps it.
        gst_event_set_seqnum(fixed, gst_event_get_seqnum(event));
        // The probe owns the event it replaces: the old one is released and the new one takes its
        // place.
        gst_event_unref(event);
        GST_PAD_PROBE_INFO_DATA(info) = fixed;
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_SEEK) {
        // A seek travels the other way, from elements that count in true times to the reader, so
        // its times are divided: at a factor of 2, a seek to 10 s reaches the reader as 5 s.
        gdouble rate = 1;
        GstFormat format = GST_FORMAT_UNDEFINED;
        GstSeekFlags flags = GST_SEEK_FLAG_NONE;
        GstSeekType startType = GST_SEEK_TYPE_NONE, stopType = GST_SEEK_TYPE_NONE;
        gint64 start = 0, stop = 0;
        gst_event_parse_seek(event, &rate, &format, &flags, &startType, &start, &stopType, &stop);
        if (format != GST_FORMAT_TIME)
            return GST_PAD_PROBE_OK;
        auto back = [by](gint64 t) {
            // Negative values, such as the -1 of a stop that is not set, pass unchanged.
            return t < 0 ? t : static_cast<gint64>(std::round(static_cast<double>(t) / by));
        };
        GstEvent* fixed =
            gst_event_new_seek(rate, format, flags, startType, back(start), stopType, back(stop));
        gst_event_set_seqnum(fixed, gst_event_get_seqnum(event));
        gst_event_unref(event);
        GST_PAD_PROBE_INFO_DATA(info) = fixed;
    }
    return GST_PAD_PROBE_OK;
}

// The reader's answers on position and length, once it gave them.
GstPadProbeReturn OnAnswer(GstPad*, GstPadProbeInfo* info, gpointer data) {
    const double by = *StretchOf(data);
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    // An answer can only be rewritten in a query that is writable; others keep the reader's own.
    if (!query || !gst_query_is_writable(query))
        return GST_PAD_PROBE_OK;
    GstFormat format = GST_FORMAT_UNDEFINED;
    gint64 value = -1;
    switch (GST_QUERY_TYPE(query)) {
        case GST_QUERY_DURATION:
            gst_query_parse_duration(query, &format, &value);
            // A value of -1 means unknown and stays so. A result too large becomes -1 as well,
            // through the cast of the unset time.
            if (format == GST_FORMAT_TIME && value >= 0)
                gst_query_set_duration(query, format, static_cast<gint64>(Stretched(value, by)));
            break;
        case GST_QUERY_POSITION:
            gst_query_parse_position(query, &format, &value);
            if (format == GST_FORMAT_TIME && value >= 0)
                gst_query_set_position(query, format, static_cast<gint64>(Stretched(value, by)));
            break;
        // Conversion queries pass as they are, so StretchFor's question gets the reader's own
        // answer.
        default:
            break;
    }
    return GST_PAD_PROBE_OK;
}

// How much longer the true times are than the reader's, for the stream of these caps; 1 when
// the reader times it right or it is no Microsoft ADPCM.
double StretchFor(GstPad* pad, GstCaps* caps) {
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    const char* layout = gst_structure_get_string(s, "layout");
    gint blockAlign = 0, rate = 0, channels = 0;
    // The tests stop at the first that fails, and a stream that is not Microsoft ADPCM, or lacks a
    // field, ends up with 0 samples and a factor of 1.
    const bool adpcm = gst_structure_has_name(s, "audio/x-adpcm") && layout &&
                       g_str_equal(layout, "microsoft") &&
                       gst_structure_get_int(s, "block_align", &blockAlign) &&
                       gst_structure_get_int(s, "rate", &rate) &&
                       gst_structure_get_int(s, "channels", &channels) && rate > 0;
    const int samples = adpcm ? AdpcmSamplesPerBlock(blockAlign, channels) : 0;
    if (samples <= 0)
        return 1;
    // The reader's own view of time, asked of it for a whole number of blocks.
    const gint64 bytes = static_cast<gint64>(blockAlign) * 1000;
    // Asking for 1000 blocks at once keeps the rounding of the answer small against the whole.
    gint64 readerTime = 0;
    if (!gst_pad_query_convert(pad, GST_FORMAT_BYTES, bytes, GST_FORMAT_TIME, &readerTime) ||
        readerTime <= 0)
        return 1;
    // Mono blocks of 256 bytes hold 500 samples, so 1000 of them last 22.68 s at 22050 Hz. If the
    // reader says 11.34 s, the factor is 2.
    const double by = 1000.0 * samples * GST_SECOND / rate / static_cast<double>(readerTime);
    // Differences this small are rounding. Returning exactly 1 matters, as OnPad compares with 1
    // to leave the stream alone.
    return std::abs(by - 1) < 1e-4 ? 1 : by;
}

GstPadProbeReturn OnPad(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    double& by = *StretchOf(data);
    const GstPadProbeType type = GST_PAD_PROBE_INFO_TYPE(info);
    // A query passes the probe twice, on its way in and again with its answer. Only the second
    // pass, marked as pull, has something to correct.
    if (type & GST_PAD_PROBE_TYPE_QUERY_UPSTREAM)
        return (type & GST_PAD_PROBE_TYPE_PULL) && by != 1 ? OnAnswer(pad, info, data)
                                                           : GST_PAD_PROBE_OK;
    GstEvent* event =
        (type & GST_PAD_PROBE_TYPE_EVENT_BOTH) ? GST_PAD_PROBE_INFO_EVENT(info) : nullptr;
    // The caps themselves go on unchanged; they only set the factor for what follows. A later caps
    // event replaces it, also with 1.
    if (event && GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        by = caps ? StretchFor(pad, caps) : 1;
        if (by != 1)
            GST_INFO_OBJECT(pad, "ferrule: MS ADPCM times stretched by %f", by);
        return GST_PAD_PROBE_OK;
    }
    return by != 1 ? OnOutput(pad, info, data) : GST_PAD_PROBE_OK;
}

void Watch(GstPad* pad) {
    // The factor outlives this call and belongs to the probe, which frees it with g_free when it
    // is removed.
    double* stretch = g_new(double, 1);
    *stretch = 1;
    gst_pad_add_probe(
        pad,
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_BOTH |
                                     GST_PAD_PROBE_TYPE_QUERY_UPSTREAM | GST_PAD_PROBE_TYPE_PUSH |
                                     GST_PAD_PROBE_TYPE_PULL),
        OnPad, stretch, g_free);
}

void OnPadAdded(GstElement*, GstPad* pad, gpointer) {
    if (GST_PAD_IS_SRC(pad))
        Watch(pad);
}

}  // namespace

// Mono blocks of 256 bytes give (256 - 7) * 2 + 2 = 500 samples, stereo ones of 1024 give (1024 -
// 14) * 2 / 2 + 2 = 1012. A block of headers alone still holds 2.
int AdpcmSamplesPerBlock(int blockAlign, int channels) {
    if (channels <= 0 || blockAlign < 7 * channels)
        return 0;
    return (blockAlign - 7 * channels) * 2 / channels + 2;
}

// Has to be called before the reader sends its caps: a probe added later misses them, and its
// factor stays 1.
void CorrectAdpcmTiming(GstElement* wavparse) {
    // Its output is made with the element in some versions, and on reading the header in others.
    if (GstPad* src = gst_element_get_static_pad(wavparse, "src")) {
        Watch(src);
        // Drops only the reference from the lookup; the probe stays on the pad.
        gst_object_unref(src);
        return;
    }
    g_signal_connect(wavparse, "pad-added", G_CALLBACK(OnPadAdded), nullptr);
}

}  // namespace ferrule

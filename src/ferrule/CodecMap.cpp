/*
 * Renames video streams whose demuxer gives only a code, so that an installed decoder can be
 * plugged for them. MappedCaps does the naming from an AVI table, from a QuickTime table with
 * GStreamer's RIFF names behind it, or from the first frame's bytes for QuickTime inside Matroska.
 * The element wraps it: SinkEvent names the stream when its caps arrive, or parks the caps in
 * waiting and serialized events in held until Chain sees a buffer or the stream ends. Then the
 * caps go out first and the held events follow in order.
 */
#include "CodecMap.h"

#include <gst/riff/riff-media.h>

#include <cstring>
#include <string>
#include <vector>

namespace ferrule {

namespace {

constexpr const char* kAviUnknown = "video/x-avi-unknown";
constexpr const char* kMatroskaUnknown = "video/x-unknown";
constexpr const char* kQuickTimeNamed = "V_QUICKTIME";
constexpr const char* kQuickTimeUnknown = "video/x-gst-fourcc-";

// AVI codes that GStreamer's table lacks, with the caps of their installed decoders.
struct AviCode {
    const char* fourcc;
    const char* caps;
};
// Codes are compared byte for byte with their case, which is why svq1 and SVQ1 each have a row.
constexpr AviCode kAviCodes[] = {
    {"VP90", "video/x-vp9"},
    {"vp09", "video/x-vp9"},
    {"AV01", "video/x-av1, stream-format=(string)obu-stream, alignment=(string)tu"},
    {"svq1", "video/x-svq, svqversion=(int)1"},
    {"SVQ1", "video/x-svq, svqversion=(int)1"},
    {"FFVH", "video/x-gst-av-ffvhuff"},
    {"AVdn", "video/x-dnxhd"},
    {"apch", "video/x-prores, variant=(string)hq"},
    {"apcn", "video/x-prores, variant=(string)standard"},
    {"apcs", "video/x-prores, variant=(string)lt"},
    {"apco", "video/x-prores, variant=(string)proxy"},
    {"ap4h", "video/x-prores, variant=(string)4444"},
};

// QuickTime codes GStreamer's QuickTime reader does not know but its AVI table does (files
// written with an AVI code), and two of QuickTime's own.
constexpr const char* kQuickTimeRiffCodes[] = {"ASV1", "ASV2", "FLV1", "HFYU", "MP42", "MP43",
                                               "MSVC", "CRAM", "WMV1", "WMV2", "WMV3", "I420",
                                               "YV12", "DIVX", "DX50", "XVID"};
struct QuickTimeCode {
    const char* fourcc;  // as the reader names it: a space becomes an underscore
    const char* caps;
};
constexpr QuickTimeCode kQuickTimeCodes[] = {
    {"yuvs", "video/x-raw, format=(string)YUY2"},
    {"m1v_", "video/mpeg, mpegversion=(int)1, systemstream=(boolean)false"},
};

// Reads four characters, so code must have at least that many; the first lands in the lowest byte,
// making VP90 0x30395056.
guint32 FourccOf(const char* code) {
    return GST_MAKE_FOURCC(code[0], code[1], code[2], code[3]);
}

// Picture facts of the demuxer's caps that the decoders' caps should keep.
void KeepPictureFacts(const GstStructure* from, GstCaps* to) {
    // to must be writable and hold a structure. A field it already has wins over the demuxer's.
    GstStructure* s = gst_caps_get_structure(to, 0);
    for (const char* field : {"width", "height", "framerate", "pixel-aspect-ratio"})
        if (const GValue* v = gst_structure_get_value(from, field))
            if (!gst_structure_has_field(s, field))
                gst_structure_set_value(s, field, v);
}

// Big-endian, for at most four bytes: 01 40 gives 320.
uint32_t Be(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// A stream named only "QuickTime" by Matroska, by the look of its first frame.
GstCaps* SniffQuickTime(const uint8_t* d, size_t size) {
    // Cinepak: flags, the frame's own length in 24 bits, its size and a few strips.
    if (size >= 10 && d[0] <= 1 && Be(d + 1, 3) == size && Be(d + 4, 2) > 0 && Be(d + 6, 2) > 0 &&
        Be(d + 8, 2) <= 32)
        return gst_caps_new_simple("video/x-cinepak", "width", G_TYPE_INT, Be(d + 4, 2), "height",
                                   G_TYPE_INT, Be(d + 6, 2), nullptr);
    // Sorenson Video 1: its 22-bit picture start code.
    if (size >= 3 && d[0] == 0 && d[1] == 0 && (d[2] & 0xFC) == 0x80)
        return gst_caps_new_simple("video/x-svq", "svqversion", G_TYPE_INT, 1, nullptr);
    return nullptr;
}

// The sink caps the mapper takes: exactly the streams it may name.
GstCaps* AcceptedCaps() {
    // Built from the same tables MappedCaps searches, so a new row there is offered to the
    // autoplugger without a second edit.
    GstCaps* caps = gst_caps_new_empty();
    for (const AviCode& c : kAviCodes)
        gst_caps_append_structure(caps, gst_structure_new(kAviUnknown, "fourcc", G_TYPE_INT,
                                                          FourccOf(c.fourcc), nullptr));
    gst_caps_append_structure(caps, gst_structure_new(kMatroskaUnknown, "codec-id", G_TYPE_STRING,
                                                      kQuickTimeNamed, nullptr));
    std::vector<std::string> names;
    for (const char* code : kQuickTimeRiffCodes)
        names.push_back(std::string(kQuickTimeUnknown) + code);
    for (const QuickTimeCode& c : kQuickTimeCodes)
        names.push_back(std::string(kQuickTimeUnknown) + c.fourcc);
    for (const std::string& name : names)
        gst_caps_append_structure(caps, gst_structure_new_empty(name.c_str()));
    return caps;
}

}  // namespace

// The caller owns the result. Only the first structure of in is looked at.
GstCaps* MappedCaps(const GstCaps* in, const uint8_t* first, size_t size, bool* wantsData) {
    *wantsData = false;
    if (!in || gst_caps_get_size(in) == 0)
        return nullptr;
    const GstStructure* s = gst_caps_get_structure(in, 0);
    const char* name = gst_structure_get_name(s);
    GstCaps* out = nullptr;
    if (std::strcmp(name, kAviUnknown) == 0) {
        gint fourcc = 0;
        if (gst_structure_get_int(s, "fourcc", &fourcc))
            for (const AviCode& c : kAviCodes)
                if (static_cast<guint32>(fourcc) == FourccOf(c.fourcc))
                    out = gst_caps_from_string(c.caps);
    } else if (std::strcmp(name, kMatroskaUnknown) == 0) {
        const char* id = gst_structure_get_string(s, "codec-id");
        if (!id || std::strcmp(id, kQuickTimeNamed) != 0)
            return nullptr;
        // Asked only after the codec id matched, so streams with another id never wait for data.
        if (!first) {
            *wantsData = true;
            return nullptr;
        }
        out = SniffQuickTime(first, size);
    } else if (g_str_has_prefix(name, kQuickTimeUnknown)) {
        const char* code = name + std::strlen(kQuickTimeUnknown);
        for (const QuickTimeCode& c : kQuickTimeCodes)
            if (std::strcmp(code, c.fourcc) == 0)
                out = gst_caps_from_string(c.caps);
        // The QuickTime table is tried first; testing out here keeps its answer and stops a second
        // set of caps from replacing, and leaking, the first.
        for (const char* riff : kQuickTimeRiffCodes)
            if (!out && std::strcmp(code, riff) == 0)
                out = gst_riff_create_video_caps(FourccOf(riff), nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
    }
    // Empty caps have no structure for KeepPictureFacts to write to, so they count as no name.
    if (out && gst_caps_get_size(out) == 0) {
        gst_caps_unref(out);
        out = nullptr;
    }
    if (out) {
        // The caps may be shared with other holders; this takes over the reference and copies them
        // if so.
        out = gst_caps_make_writable(out);
        KeepPictureFacts(s, out);
    }
    return out;
}

namespace {

// The element's instance. GObject needs parent as the first member, and the FERRULE_CODEC_MAP cast
// relies on that too. waiting and the events in held are owned references; waiting being set is
// what marks the stream as not yet named.
struct FerruleCodecMap {
    GstElement parent;
    GstPad* sink;
    GstPad* src;
    GstCaps* waiting;  // caps that wait for the first buffer to be named
    GQueue held;       // events that must follow the caps
};

struct FerruleCodecMapClass {
    GstElementClass parent_class;
};

GType ferrule_codec_map_get_type();
#define FERRULE_CODEC_MAP(obj) (reinterpret_cast<FerruleCodecMap*>(obj))

// Generates ferrule_codec_map_get_type and the ferrule_codec_map_parent_class pointer that
// ChangeState and Finalize call through.
G_DEFINE_TYPE(FerruleCodecMap, ferrule_codec_map, GST_TYPE_ELEMENT)

GstStaticPadTemplate kSrc =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

void DropHeld(FerruleCodecMap* self) {
    while (!g_queue_is_empty(&self->held))
        gst_event_unref(static_cast<GstEvent*>(g_queue_pop_head(&self->held)));
    if (self->waiting)
        gst_caps_unref(self->waiting);
    self->waiting = nullptr;
}

// Names the stream downstream: its own caps, or the demuxer's when they cannot be mapped.
bool PushCaps(FerruleCodecMap* self, GstCaps* in, const uint8_t* first, size_t size) {
    bool wantsData = false;
    GstCaps* mapped = MappedCaps(in, first, size, &wantsData);
    if (!mapped)
        GST_INFO_OBJECT(self, "ferrule: no name for %" GST_PTR_FORMAT, in);
    // The caps event takes its own reference, so mapped is still ours to release below.
    const bool ok =
        gst_pad_push_event(self->src, gst_event_new_caps(mapped ? mapped : in)) != FALSE;
    if (mapped)
        gst_caps_unref(mapped);
    return ok;
}

// The events held behind the caps, once the caps went out.
void PushHeld(FerruleCodecMap* self) {
    // Pushing an event gives its reference away, so nothing is released here. Callers must have
    // waiting set, as it is released without a test.
    while (!g_queue_is_empty(&self->held))
        gst_pad_push_event(self->src, static_cast<GstEvent*>(g_queue_pop_head(&self->held)));
    gst_caps_unref(self->waiting);
    self->waiting = nullptr;
}

gboolean SinkEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
    FerruleCodecMap* self = FERRULE_CODEC_MAP(parent);
    switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_CAPS: {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            bool wantsData = false;
            // A trial without data, only to learn whether the first buffer is needed; PushCaps
            // does the mapping again for real.
            GstCaps* mapped = MappedCaps(caps, nullptr, 0, &wantsData);
            if (mapped)
                gst_caps_unref(mapped);
            if (wantsData) {
                DropHeld(self);
                // Keeps the caps past the event, which is released next. TRUE tells the demuxer
                // they are accepted although nothing has gone downstream yet.
                self->waiting = gst_caps_ref(caps);
                gst_event_unref(event);
                return TRUE;
            }
            const bool ok = PushCaps(self, caps, nullptr, 0);
            gst_event_unref(event);
            return ok;
        }
        // Both are serialized, so the default branch would hold them back; they go on at once even
        // while caps wait.
        case GST_EVENT_FLUSH_STOP:
        case GST_EVENT_STREAM_START:
            break;
        case GST_EVENT_EOS:
            if (self->waiting) {
                // No buffer came to name the stream by: it goes on as it was named.
                PushCaps(self, self->waiting, nullptr, 0);
                PushHeld(self);
            }
            break;
        default:
            // Events such as the segment must not overtake the caps, since GStreamer expects
            // stream-start, caps and segment in that order. Events that are not serialized, such
            // as flush-start, pass straight through.
            if (self->waiting && GST_EVENT_IS_SERIALIZED(event)) {
                g_queue_push_tail(&self->held, event);
                return TRUE;
            }
            break;
    }
    return gst_pad_event_default(pad, parent, event);
}

GstFlowReturn Chain(GstPad*, GstObject* parent, GstBuffer* buffer) {
    FerruleCodecMap* self = FERRULE_CODEC_MAP(parent);
    if (self->waiting) {
        GstMapInfo map;
        // A buffer that cannot be mapped gives null data, and PushCaps then sends the demuxer's
        // own caps.
        const bool mapped = gst_buffer_map(buffer, &map, GST_MAP_READ);
        PushCaps(self, self->waiting, mapped ? map.data : nullptr, mapped ? map.size : 0);
        if (mapped)
            gst_buffer_unmap(buffer, &map);
        PushHeld(self);
    }
    return gst_pad_push(self->src, buffer);
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
    // The parent goes first: on the way to ready it deactivates the pads, which ends streaming
    // before the queue is emptied.
    const GstStateChangeReturn r =
        GST_ELEMENT_CLASS(ferrule_codec_map_parent_class)->change_state(element, transition);
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY)
        DropHeld(FERRULE_CODEC_MAP(element));
    return r;
}

void Finalize(GObject* object) {
    FerruleCodecMap* self = FERRULE_CODEC_MAP(object);
    // Needed before the parent's finalize, which frees the instance. It also covers an element
    // dropped without passing from paused to ready.
    DropHeld(self);
    G_OBJECT_CLASS(ferrule_codec_map_parent_class)->finalize(object);
}

void ferrule_codec_map_class_init(FerruleCodecMapClass* klass) {
    GObjectClass* object = G_OBJECT_CLASS(klass);
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    object->finalize = Finalize;
    element->change_state = ChangeState;
    GstCaps* accepted = AcceptedCaps();
    gst_element_class_add_pad_template(
        element, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, accepted));
    gst_caps_unref(accepted);
    gst_element_class_add_static_pad_template(element, &kSrc);
    gst_element_class_set_static_metadata(element, "Codec mapper", "Codec/Parser/Video",
                                          "Names streams that demuxers know only by code",
                                          "Reelcast");
}

void ferrule_codec_map_init(FerruleCodecMap* self) {
    GstElementClass* klass = GST_ELEMENT_GET_CLASS(self);
    self->sink =
        gst_pad_new_from_template(gst_element_class_get_pad_template(klass, "sink"), "sink");
    gst_pad_set_event_function(self->sink, SinkEvent);
    gst_pad_set_chain_function(self->sink, Chain);
    // Allocation queries go on to the decoder, so upstream can use its buffers; that fits an
    // element that passes buffers on unchanged.
    GST_PAD_SET_PROXY_ALLOCATION(self->sink);
    gst_element_add_pad(GST_ELEMENT(self), self->sink);
    self->src = gst_pad_new_from_static_template(&kSrc, "src");
    // Once caps are set, caps queries on this pad answer with them and not with the template's
    // ANY.
    gst_pad_use_fixed_caps(self->src);
    gst_element_add_pad(GST_ELEMENT(self), self->src);
    self->waiting = nullptr;
    // held lies inside the instance, so it is initialised in place; DropHeld reads it even if no
    // event ever came.
    g_queue_init(&self->held);
}

}  // namespace

bool RegisterCodecMap() {
    // Above the decoders' parsers, so it is tried first for the streams it takes.
    return gst_element_register(nullptr, "ferrulecodecmap", GST_RANK_PRIMARY,
                                ferrule_codec_map_get_type());
}

}  // namespace ferrule

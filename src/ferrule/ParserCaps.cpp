/*
 * Replaces the format an audio parser invents before it has seen data with the one its demuxer
 * stated. CorrectCapsBeforeData puts a probe on each side of the parser, and the two share one
 * flag: until the first buffer goes in, caps events coming out are checked by StatedCaps and
 * swapped if they differ. StatedCaps also serves decoder selection in FileSource.cpp, without the
 * probes. The parser has to be watched before its first caps leave it, as events already sent are
 * not revisited.
 */
#include "ParserCaps.h"

#include <gst/pbutils/pbutils.h>

#include <initializer_list>

namespace ferrule {

namespace {

// Whether the parser has had data, as a flag set on its input's thread and read on its output's.
GstPadProbeReturn OnInput(GstPad*, GstPadProbeInfo*, gpointer data) {
    // The probe runs before the parser gets the buffer, so caps made from real data already find
    // the flag set and pass unchanged.
    g_atomic_int_set(static_cast<gint*>(data), 1);
    return GST_PAD_PROBE_REMOVE;
}

GstPadProbeReturn OnOutput(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS ||
        g_atomic_int_get(static_cast<gint*>(data)))
        return GST_PAD_PROBE_OK;
    GstCaps* made = nullptr;
    gst_event_parse_caps(event, &made);
    // made is borrowed from the event, which therefore has to live until the corrected copy
    // exists.
    GstCaps* fixed = StatedCaps(pad, made);
    if (!fixed)
        return GST_PAD_PROBE_OK;
    GST_INFO_OBJECT(pad, "ferrule: caps before data %" GST_PTR_FORMAT, fixed);
    GstEvent* replaced = gst_event_new_caps(fixed);
    gst_caps_unref(fixed);
    gst_event_unref(event);
    // The pad carries on with whatever event stands here and takes over its reference, so the old
    // event is released and the new one is not.
    GST_PAD_PROBE_INFO_DATA(info) = replaced;
    return GST_PAD_PROBE_OK;
}

}  // namespace

GstCaps* StatedCaps(GstPad* parserOutput, GstCaps* made) {
    // Through the ghost pads that stand for it.
    GstPad* real = parserOutput ? GST_PAD(gst_object_ref(parserOutput)) : nullptr;
    // Each round trades the reference on a ghost pad for one on its target, so one reference at
    // most is held. A ghost pad without a target ends the walk with null.
    for (int depth = 0; real && GST_IS_GHOST_PAD(real) && depth < 8; ++depth) {
        GstPad* target = gst_ghost_pad_get_target(GST_GHOST_PAD(real));
        gst_object_unref(real);
        real = target;
    }
    GstElement* parser = real ? gst_pad_get_parent_element(real) : nullptr;
    if (real)
        gst_object_unref(real);
    if (!parser)
        return nullptr;
    const char* klass =
        gst_element_class_get_metadata(GST_ELEMENT_GET_CLASS(parser), GST_ELEMENT_METADATA_KLASS);
    GstPad* sink =
        klass && g_strrstr(klass, "Parser") ? gst_element_get_static_pad(parser, "sink") : nullptr;
    gst_object_unref(parser);
    GstCaps* stated = sink ? gst_pad_get_current_caps(sink) : nullptr;
    if (sink)
        gst_object_unref(sink);
    // Caps of size 0 are empty or ANY and have no first structure to compare.
    if (!stated || !made || gst_caps_get_size(stated) == 0 || gst_caps_get_size(made) == 0) {
        if (stated)
            gst_caps_unref(stated);
        return nullptr;
    }
    // The pad shares these caps, so they are made writable before the channel count is changed.
    stated = gst_caps_make_writable(stated);
    GstStructure* from = gst_caps_get_structure(stated, 0);
    // An MP4 sample entry always says two channels; AAC's own configuration says how many.
    gint mpeg = 0;
    const GValue* config = gst_structure_get_value(from, "codec_data");
    if (gst_structure_has_name(from, "audio/mpeg") &&
        gst_structure_get_int(from, "mpegversion", &mpeg) && mpeg == 4 && config &&
        G_VALUE_HOLDS(config, GST_TYPE_BUFFER)) {
        GstMapInfo map;
        GstBuffer* buffer = gst_value_get_buffer(config);
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const guint channels =
                gst_codec_utils_aac_get_channels(map.data, static_cast<guint>(map.size));
            gst_buffer_unmap(buffer, &map);
            // Zero means the configuration gave no count, and the stated one stays. If it says 1
            // where the entry said 2, a parser that made 1 is left alone.
            if (channels > 0)
                gst_structure_set(from, "channels", G_TYPE_INT, static_cast<gint>(channels),
                                  nullptr);
        }
    }
    GstCaps* fixed = gst_caps_copy(made);
    GstStructure* to = gst_caps_get_structure(fixed, 0);
    bool changed = false;
    if (gst_structure_has_name(to, gst_structure_get_name(from))) {
        // Only fields that are plain integers on both sides are compared; ranges and absent fields
        // are skipped. Made caps of layer 1, 8000 Hz and one channel against a stated 3, 44100 and
        // 2 have all three replaced.
        for (const char* field : {"layer", "rate", "channels"}) {
            gint value = 0, was = 0;
            if (gst_structure_get_int(from, field, &value) &&
                gst_structure_get_int(to, field, &was) && was != value) {
                gst_structure_set(to, field, G_TYPE_INT, value, nullptr);
                changed = true;
            }
        }
    }
    gst_caps_unref(stated);
    if (!changed) {
        gst_caps_unref(fixed);
        return nullptr;
    }
    // The caller owns this copy and has to release it.
    return fixed;
}

void CorrectCapsBeforeData(GstElement* parser) {
    GstPad* sink = gst_element_get_static_pad(parser, "sink");
    GstPad* src = gst_element_get_static_pad(parser, "src");
    if (sink && src) {
        // The output's probe owns the flag; the input's goes with the first buffer or the pad.
        gint* hadData = g_new0(gint, 1);
        gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, OnOutput, hadData, g_free);
        gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_BUFFER, OnInput, hadData, nullptr);
    }
    if (sink)
        gst_object_unref(sink);
    if (src)
        gst_object_unref(src);
}

}  // namespace ferrule

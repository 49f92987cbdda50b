#include "FileSource.h"

#include <cstring>

#include "ParserCaps.h"

namespace ferrule {

namespace {

// decodebin's answers to "autoplug-select"; the enumeration is not in the public headers.
enum AutoplugSelect : gint { kAutoplugTry = 0, kAutoplugSkip = 2 };

// Network sources and RTP session set-up ("Network"), and the playlist and manifest demuxers of
// HLS, DASH and Smooth Streaming ("Adaptive"), which fetch what the file names.
constexpr const char* kRefusedClasses[] = {"Network", "Adaptive"};
// Elements that crash the process on damaged input (a NULL dereference in the RealMedia demuxer
// for any file with a RealMedia header): FFmpeg reads these files itself.
constexpr const char* kCrashingFactories[] = {"rmdemux", "rademux"};

// The class is a slash-separated string such as "Source/Network", so a substring search finds the
// word at any position. A factory without a class matches nothing.
bool HasClass(GstElementFactory* factory, const char* wanted) {
    const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    return klass && std::strstr(klass, wanted);
}

GQuark RefusedMark() {
    static const GQuark mark = g_quark_from_static_string("ferrule-refused-element");
    return mark;
}

gint SelectFactory(GstElement*, GstPad* pad, GstCaps* caps, GstElementFactory* factory, gpointer) {
    // Sources are never part of decoding: the file source is the graph's only one.
    if (!AllowedFactory(factory) || HasClass(factory, "Source"))
        return kAutoplugSkip;
    // A decoder must take the stream as its demuxer states it, not as a parser guessed it.
    if (HasClass(factory, "Decoder")) {
        if (GstCaps* stated = StatedCaps(pad, caps)) {
            const bool takes = gst_element_factory_can_sink_any_caps(factory, stated);
            gst_caps_unref(stated);
            if (!takes)
                return kAutoplugSkip;
        }
    }
    return kAutoplugTry;
}

void OnElementAdded(GstBin* pipeline, GstBin*, GstElement* element, gpointer fileSource) {
    if (element == fileSource)
        return;
    GstElementFactory* factory = gst_element_get_factory(element);
    const bool fetches = GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SOURCE) ||
                         (factory && (!AllowedFactory(factory) || HasClass(factory, "Source")));
    if (!fetches)
        return;
    g_object_set_qdata(G_OBJECT(pipeline), RefusedMark(), GINT_TO_POINTER(1));
    GError* error = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_READ,
                                        "the file names other files or addresses");
    // The mark alone refuses the file; the error only ends its opening sooner.
    static_cast<void>(gst_element_post_message(
        GST_ELEMENT(pipeline), gst_message_new_error(GST_OBJECT(pipeline), error, nullptr)));
    g_error_free(error);
}

}  // namespace

bool AllowedFactory(GstElementFactory* factory) {
    if (!factory)
        return false;
    const gchar* name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    for (const char* crashing : kCrashingFactories)
        if (name && std::strcmp(name, crashing) == 0)
            return false;
    for (const char* refused : kRefusedClasses)
        if (HasClass(factory, refused))
            return false;
    return true;
}

void RefuseNetworkAndPlaylistElements() {
    static const bool done = [] {
        GList* factories =
            gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY);
        for (GList* l = factories; l; l = l->next) {
            auto* factory = static_cast<GstElementFactory*>(l->data);
            // Without a rank the factory is passed over by automatic plugging, but it can still be
            // made by name.
            if (!AllowedFactory(factory))
                gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(factory), GST_RANK_NONE);
        }
        gst_plugin_feature_list_free(factories);
        return true;
    }();
    (void)done;
}

GstElement* AddFileDecoder(GstElement* pipeline, const std::string& path) {
    GstElement* source = gst_element_factory_make("filesrc", "source");
    GstElement* decoder = gst_element_factory_make("decodebin", "decoder");
    if (!source || !decoder) {
        // New elements carry a floating reference; sinking it first turns it into a real one,
        // whose release then destroys the element.
        if (source)
            gst_object_unref(gst_object_ref_sink(source));
        if (decoder)
            gst_object_unref(gst_object_ref_sink(decoder));
        return nullptr;
    }
    g_object_set(source, "location", path.c_str(), nullptr);
    g_signal_connect(decoder, "autoplug-select", G_CALLBACK(SelectFactory), nullptr);
    // Connected before anything is added, so no addition goes unnoticed.
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(OnElementAdded), source);
    if (!gst_bin_add(GST_BIN(pipeline), source)) {
        // The pipeline does not own the decoder yet, so it has to be released here.
        gst_object_unref(gst_object_ref_sink(decoder));
        return nullptr;
    }
    if (!gst_bin_add(GST_BIN(pipeline), decoder) || !gst_element_link(source, decoder))
        return nullptr;  // what was added belongs to the pipeline now
    return decoder;
}

bool RefusedElementSeen(GstElement* pipeline) {
    return pipeline && g_object_get_qdata(G_OBJECT(pipeline), RefusedMark()) != nullptr;
}

}  // namespace ferrule

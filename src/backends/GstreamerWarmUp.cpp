#include "backends/GstreamerWarmUp.h"

#include <gst/gst.h>

#include <system_error>

namespace reelcast {

namespace {

// The file source, its decoder and the branch behind it, and the commonest container's demuxer.
constexpr const char* kGraphElements[] = {"filesrc",   "decodebin", "queue",   "videoconvert",
                                          "videoflip", "fakesink",  "avidemux"};

void LoadPlugin(GstPluginFeature* feature) {
    if (GstPluginFeature* loaded = gst_plugin_feature_load(feature))
        gst_object_unref(loaded);
}

void WarmUp() {
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return;
    for (const char* name : kGraphElements) {
        if (GstElementFactory* factory = gst_element_factory_find(name)) {
            LoadPlugin(GST_PLUGIN_FEATURE(factory));
            gst_object_unref(factory);
        }
    }
    // Every graph finds its file's type first.
    if (GstPlugin* typefinders = gst_plugin_load_by_name("typefindfunctions"))
        gst_object_unref(typefinders);
}

}  // namespace

TGstreamerWarmUp::TGstreamerWarmUp() {
    try {
        thread_ = std::thread(WarmUp);
    } catch (const std::system_error&) {
        // No thread to be had: the first graph starts GStreamer itself.
    }
}

TGstreamerWarmUp::~TGstreamerWarmUp() {
    if (thread_.joinable())
        thread_.join();
}

}  // namespace reelcast

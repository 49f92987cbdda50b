// The exported decoder interface: handles from a table, each standing for one DecoderGraph.
#include <gst/gst.h>

#include <cstring>
#include <mutex>
#include <utility>

#include "CodecMap.h"
#include "DecoderGraph.h"
#include "FileSource.h"
#include "HandleTable.h"
#include "ferrule/ferrule.h"

// Callers read and fill these structures by offset, so a moved field has to stop the build rather
// than garble data. The one-byte flags at 16 and 17 are followed by width at 20, not 18, because a
// four-byte integer is aligned to four.
static_assert(sizeof(GraphMediaInfo) == 56);
static_assert(offsetof(GraphMediaInfo, duration) == 8);
static_assert(offsetof(GraphMediaInfo, duration_known) == 16);
static_assert(offsetof(GraphMediaInfo, has_video) == 17);
static_assert(offsetof(GraphMediaInfo, width) == 20);
static_assert(offsetof(GraphMediaInfo, height) == 24);
static_assert(offsetof(GraphMediaInfo, frame_rate) == 32);
static_assert(offsetof(GraphMediaInfo, pixel_format) == 40);
static_assert(offsetof(GraphMediaInfo, has_audio) == 41);
static_assert(offsetof(GraphMediaInfo, audio_streams) == 42);
static_assert(offsetof(GraphMediaInfo, bits_per_sample) == 44);
static_assert(offsetof(GraphMediaInfo, sample_rate) == 48);
static_assert(offsetof(GraphMediaInfo, channels) == 52);
// The picture's look lives in what were reserved bytes.
static_assert(offsetof(GraphMediaInfo, colour_range) == 1);
static_assert(offsetof(GraphMediaInfo, turns) == 5);
// The two aspect numbers take two bytes each, 28 to 31, and exactly fill the space between the end
// of height and frame_rate at 32.
static_assert(offsetof(GraphMediaInfo, aspect_num) == 28);
static_assert(offsetof(GraphMediaInfo, aspect_den) == 30);
// Natural x86-64 alignment of the 32-bit record's fields.
static_assert(offsetof(DecoderParameters, file_name) == 8);
static_assert(offsetof(DecoderParameters, deliver_video) == 16);
static_assert(offsetof(DecoderParameters, keep_audio_renderer) == 20);
static_assert(offsetof(DecoderParameters, video_formats) == 24);
static_assert(offsetof(DecoderParameters, video_format_count) == 40);
static_assert(offsetof(DecoderParameters, on_started) == 48);
static_assert(offsetof(DecoderParameters, on_stopped) == 72);
static_assert(offsetof(DecoderParameters, context) == 80);
static_assert(sizeof(DecoderParameters) == 88);
static_assert(sizeof(DSDeliveryReport) == 120);
static_assert(offsetof(DSDeliveryReport, run_end) == 4);
static_assert(offsetof(DSDeliveryReport, pictures) == 16);
static_assert(offsetof(DSDeliveryReport, sound_read) == 48);
static_assert(offsetof(DSDeliveryReport, missing_type) == 56);

namespace {

// The first caller runs the set-up, and others arriving meanwhile wait for it. A failure is
// remembered too: if GStreamer could not start, later calls answer false without another try.
bool Initialised() {
    static const bool ok = [] {
        if (!gst_init_check(nullptr, nullptr, nullptr))
            return false;
        // Needs the registry that initialisation fills, and has to come before the first graph,
        // because decodebin goes by the ranks when it picks elements.
        ferrule::RefuseNetworkAndPlaylistElements();
        // A missing mapper costs the streams it names, not the rest.
        if (!ferrule::RegisterCodecMap())
            GST_WARNING("ferrule: the codec mapper could not be registered");
        return true;
    }();
    return ok;
}

plugin::HandleTable<ferrule::DecoderGraph>& Handles() {
    static plugin::HandleTable<ferrule::DecoderGraph> table;
    return table;
}

// The graph of a handle, kept alive and to this call while the result lives.
plugin::HandleUse<ferrule::DecoderGraph> Find(uint32_t handle) {
    // Zero is what a failed DS_CreateFerruleHandle returns, so it gets an empty use, which tests
    // false, without asking the table. The casts between signed and unsigned keep the same 32
    // bits.
    return handle ? Handles().Find(static_cast<int32_t>(handle))
                  : plugin::HandleUse<ferrule::DecoderGraph>();
}

}  // namespace

extern "C" {

uint8_t DS_GetMediaInfo(const char* path, GraphMediaInfo* info) {
    if (!path || !info)
        return 0;
    // Cleared before the initialisation can fail, so the caller then reads zeros. With a null
    // argument nothing is written.
    std::memset(info, 0, sizeof *info);
    if (!Initialised())
        return 0;
    return ferrule::DecoderGraph::ReadMediaInfo(path, info) ? 1 : 0;
}

uint32_t DS_CreateFerruleHandle(void) {
    if (!Initialised())
        return 0;
    // The table takes ownership of the graph. Bus events are handled on the main context of the
    // constructing thread, so it matters which thread makes this call.
    return static_cast<uint32_t>(Handles().Add(std::make_unique<ferrule::DecoderGraph>()));
}

uint8_t DS_FreeFerruleHandle(uint32_t handle) {
    // Stops first, which reports the stop.
    return handle && Handles().Remove(static_cast<int32_t>(handle)) ? 1 : 0;
}

uint8_t DS_SetFerruleParameters(uint32_t handle, const DecoderParameters* parameters) {
    const auto g = Find(handle);
    // g keeps the graph alive until the result is computed. An unknown handle, null parameters and
    // a refusal by the graph all come back as the same 0.
    return g && parameters && g->SetParameters(*parameters) ? 1 : 0;
}

uint8_t DS_GetMediaInfoFromHandle(uint32_t handle, GraphMediaInfo* info) {
    const auto g = Find(handle);
    if (!g || !info)
        return 0;
    *info = g->Info();
    // The record is copied out even when its ok field is 0, so a 0 from here means either that
    // info was left untouched or that it holds a copy marked as not ok.
    return info->ok;
}

uint8_t DS_SetDecodeRange(uint32_t handle, double start, double end) {
    const auto g = Find(handle);
    return g && g->SetDecodeRange(start, end) ? 1 : 0;
}

uint8_t DS_SetAudioStream(uint32_t handle, int32_t index) {
    const auto g = Find(handle);
    return g && g->SetAudioStream(index) ? 1 : 0;
}

uint8_t DS_SetDisplayWindow(uint32_t handle, uintptr_t window) {
    const auto g = Find(handle);
    return g && g->SetDisplayWindow(window) ? 1 : 0;
}

uint8_t DS_StartDecode(uint32_t handle) {
    const auto g = Find(handle);
    return g && g->Start() ? 1 : 0;
}

uint8_t DS_Pause(uint32_t handle) {
    const auto g = Find(handle);
    return g && g->Pause() ? 1 : 0;
}

uint8_t DS_Stop(uint32_t handle) {
    const auto g = Find(handle);
    return g && g->Stop() ? 1 : 0;
}

uint8_t DS_GetCurrentPosition(uint32_t handle, double* seconds) {
    const auto g = Find(handle);
    return g && g->GetPosition(seconds) ? 1 : 0;
}

uint8_t DS_SetCurrentPosition(uint32_t handle, double seconds) {
    const auto g = Find(handle);
    return g && g->SetPosition(seconds) ? 1 : 0;
}

int32_t DS_GetState(uint32_t handle) {
    const auto g = Find(handle);
    // A handle that is not found reads as stopped, so this call cannot tell it from a graph that
    // really is stopped.
    return g ? g->GetState() : DSStateStopped;
}

uint8_t DS_SetVolume(uint32_t handle, int32_t percent) {
    const auto g = Find(handle);
    return g && g->SetVolume(percent) ? 1 : 0;
}

uint32_t DS_GetInstalledPluginSets(void) {
    // Calls GStreamer directly instead of Initialised, so asking for the installed sets neither
    // changes ranks nor registers the codec mapper. Repeating the call is harmless once GStreamer
    // runs.
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return 0;
    // One plug-in that each set alone ships.
    static const std::pair<const char*, DSPluginSet> kMarks[] = {
        {"playback", DSPluginSetBase},
        {"matroska", DSPluginSetGood},
        {"videoparsersbad", DSPluginSetBad},
        {"asf", DSPluginSetUgly},
        {"libav", DSPluginSetLibav}};
    uint32_t sets = 0;
    GstRegistry* registry = gst_registry_get();
    for (const auto& [name, set] : kMarks)
        if (GstPlugin* plugin = gst_registry_find_plugin(registry, name)) {
            // Each set found adds its bit: with only matroska and libav present the result is
            // DSPluginSetGood | DSPluginSetLibav. The lookup returns a reference of its own, which
            // is why the plug-in is released, while the registry is only borrowed.
            sets |= set;
            gst_object_unref(plugin);
        }
    return sets;
}

uint8_t DS_GetDeliveryReport(uint32_t handle, DSDeliveryReport* report) {
    const auto g = Find(handle);
    if (!g || !report)
        return 0;
    *report = g->Report();
    // Says that the report was written, not that a run took place or went well; those answers are
    // in the report.
    return 1;
}

}  // extern "C"

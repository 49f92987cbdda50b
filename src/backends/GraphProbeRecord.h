#pragma once

#include <cstdint>
#include <type_traits>

#include "ferrule/ferrule.h"

namespace reelcast {

// What reelcast-graphprobe writes on its standard output once it has opened a file through the
// graph decoder: this one record, whole, and then it exits with 0. Both sides are built together.
struct TGraphProbeRecord {
    static constexpr uint32_t kMagic = 0x52475042;  // the record of this build's helper
    uint32_t magic = kMagic;
    uint8_t opened = 0;      // the graph took the file (DS_SetFerruleParameters)
    uint8_t reportRead = 0;  // report holds DS_GetDeliveryReport's answer
    uint8_t reserved[2] = {};
    GraphMediaInfo info{};  // DS_GetMediaInfoFromHandle, when opened
    DSDeliveryReport report{};
    // The graph tells one sound stream's format at a time: those after the first, each opened
    // for it, up to the first the graph does not deliver.
    static constexpr int kMostTracks = 16;
    int32_t tracks = 0;       // sound streams with a format below, the first included
    uint32_t pluginSets = 0;  // DSPluginSet bits found, when a stream had no element to read it
    int32_t trackRate[kMostTracks] = {};
    int32_t trackChannels[kMostTracks] = {};
};
static_assert(std::is_trivially_copyable_v<TGraphProbeRecord>);

}  // namespace reelcast

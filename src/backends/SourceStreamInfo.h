#pragma once

#include <cstdint>

namespace reelcast {

// The decoded source as the encoder receives it.
struct SourceStreamInfo {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t PixelFormat = 0;
    double FrameRate = 0;
    int32_t SampleRate = 0;
    int32_t Channels = 0;
};

}  // namespace reelcast

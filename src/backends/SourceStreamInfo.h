#pragma once

#include <cstdint>

#include "quillon/quillon.h"

namespace reelcast {

// The picture and sound of a decoded source, as decoders report them and encoders receive them.
// Zero sizes: no pictures; zero rate or channels: no sound.
struct SourceStreamInfo {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t PixelFormat = 0;  // a PixelFormat
    double FrameRate = 0;
    int32_t SampleRate = 0;
    int32_t Channels = 0;
};

// The streams chosen by index among those a file holds (an index out of range takes the nearest
// stream); the pixel format is the one pictures are delivered in.
SourceStreamInfo ChosenStreams(const CodecVideoEntry* videos, int videoCount, int videoIndex,
                               const CodecAudioEntry* audios, int audioCount, int audioIndex,
                               int32_t pixelFormat);

}  // namespace reelcast

#pragma once

#include <cstdint>

#include "backends/PictureLook.h"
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
    TPictureLook Look;
    uint8_t FieldOrder = FieldOrderUnknown;  // a FieldOrder

    bool HasVideo() const { return Width > 0 && Height > 0; }
    bool HasAudio() const { return SampleRate > 0 && Channels > 0; }
};

// The streams chosen by index among those a file holds (an index out of range takes the nearest
// stream); the pixel format is the one pictures are delivered in. looks, one for each video
// entry, may be null.
SourceStreamInfo ChosenStreams(const CodecVideoEntry* videos, int videoCount, int videoIndex,
                               const CodecAudioEntry* audios, int audioCount, int audioIndex,
                               int32_t pixelFormat, const CodecVideoLook* looks = nullptr);

// The look of a video stream as the built-in decoder describes it.
TPictureLook LookOf(const CodecVideoEntry& entry, const CodecVideoLook& look);

}  // namespace reelcast

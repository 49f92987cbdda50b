#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "backends/PictureLook.h"
#include "quillon/quillon.h"

namespace reelcast {

// A sound track as decoded: its rate and channels, and what its tags call it (an ISO 639-2
// language code and a title, empty where it says nothing).
struct TSoundTrack {
    int32_t SampleRate = 0;
    int32_t Channels = 0;
    QString Language = {}, Title = {};
};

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
    PictureLight Light = {};                 // HDR10 static metadata of the pictures
    QString Language = {}, Title = {};       // of the sound track
    // The further sound tracks decoded beside the first, numbered from 1 as the decoder delivers
    // them.
    std::vector<TSoundTrack> FurtherTracks = {};

    bool HasVideo() const { return Width > 0 && Height > 0; }
    bool HasAudio() const { return SampleRate > 0 && Channels > 0; }
};

// The streams chosen by index among those a file holds (an index out of range takes the nearest
// stream); the pixel format is the one pictures are delivered in. looks, one for each video
// entry, may be null.
SourceStreamInfo ChosenStreams(const CodecVideoEntry* videos, int videoCount, int videoIndex,
                               const CodecAudioEntry* audios, int audioCount, int audioIndex,
                               int32_t pixelFormat, const CodecVideoLook* looks = nullptr);

// An audio stream's tags as the built-in decoder gives them.
void TagsOf(const CodecAudioTags& tags, QString& language, QString& title);

// The look of a video stream as the built-in decoder describes it.
TPictureLook LookOf(const CodecVideoEntry& entry, const CodecVideoLook& look);

}  // namespace reelcast

#include "backends/SourceStreamInfo.h"

#include <algorithm>

namespace reelcast {

SourceStreamInfo ChosenStreams(const CodecVideoEntry* videos, int videoCount, int videoIndex,
                               const CodecAudioEntry* audios, int audioCount, int audioIndex,
                               int32_t pixelFormat) {
    SourceStreamInfo s;
    s.PixelFormat = pixelFormat;
    if (videoCount > 0) {
        const CodecVideoEntry& v = videos[std::clamp(videoIndex, 0, videoCount - 1)];
        s.Width = v.width;
        s.Height = v.height;
        s.FrameRate = v.frame_rate;
    }
    if (audioCount > 0) {
        const CodecAudioEntry& a = audios[std::clamp(audioIndex, 0, audioCount - 1)];
        s.SampleRate = a.sample_rate;
        s.Channels = a.channels;
    }
    return s;
}

}  // namespace reelcast

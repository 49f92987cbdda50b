/*
 * Translates the plain records of the built-in decoder into the types the rest of the program
 * passes around. ChosenStreams picks one video and one audio entry and leaves the fields of an
 * absent kind at zero, which HasVideo and HasAudio read as none. It goes through LookOf for the
 * picture's look.
 */
#include "backends/SourceStreamInfo.h"

#include <algorithm>

namespace reelcast {

SourceStreamInfo ChosenStreams(const CodecVideoEntry* videos, int videoCount, int videoIndex,
                               const CodecAudioEntry* audios, int audioCount, int audioIndex,
                               int32_t pixelFormat, const CodecVideoLook* looks) {
    SourceStreamInfo s;
    s.PixelFormat = pixelFormat;
    if (videoCount > 0) {
        // The count is known to be positive here, which std::clamp needs for its bounds to be in
        // order. Of three streams, index 5 takes 2 and -1 takes 0.
        const int index = std::clamp(videoIndex, 0, videoCount - 1);
        const CodecVideoEntry& v = videos[index];
        s.Width = v.width;
        s.Height = v.height;
        s.FrameRate = v.frame_rate;
        // Without looks a zeroed one stands in, so LookOf reports the range as Unknown.
        s.Look = LookOf(v, looks ? looks[index] : CodecVideoLook{});
        s.FieldOrder = looks ? looks[index].field_order : uint8_t{FieldOrderUnknown};
    }
    if (audioCount > 0) {
        const CodecAudioEntry& a = audios[std::clamp(audioIndex, 0, audioCount - 1)];
        s.SampleRate = a.sample_rate;
        s.Channels = a.channels;
    }
    return s;
}

void TagsOf(const CodecAudioTags& tags, QString& language, QString& title) {
    language = QString::fromUtf8(tags.language,
                                 static_cast<int>(qstrnlen(tags.language, sizeof tags.language)));
    title =
        QString::fromUtf8(tags.title, static_cast<int>(qstrnlen(tags.title, sizeof tags.title)));
}

TPictureLook LookOf(const CodecVideoEntry& entry, const CodecVideoLook& look) {
    TPictureLook l;
    // A ratio with a zero or negative part is not taken over, and Aspect keeps its default.
    if (entry.aspect_num > 0 && entry.aspect_den > 0)
        l.Aspect = TRatio{entry.aspect_num, entry.aspect_den};
    l.Range = look.range == 1   ? TColourRange::Limited
              : look.range == 2 ? TColourRange::Full
                                : TColourRange::Unknown;
    l.Matrix = look.matrix;
    l.Primaries = look.primaries;
    l.Transfer = look.transfer;
    l.Turns = look.turns;
    return l;
}

}  // namespace reelcast

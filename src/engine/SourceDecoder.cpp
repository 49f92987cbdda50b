/*
 * Builds the decoder for a task's source and describes the streams it will deliver, from the same
 * choices. MakeDecoder sets up the decoder itself, while StreamsOf works from what was read of the
 * source, without opening it. Both go through DeepPictures and KeptSoundTracks, so the two agree
 * only when called with the same task and depth; a rule changed in one must be changed in the
 * other.
 */
#include "engine/SourceDecoder.h"

#include <algorithm>

#include "backends/BuiltInDecoder.h"
#include "backends/DirectShowDecoder.h"
#include "engine/ConvertTask.h"
#include "engine/SoundTracks.h"

namespace reelcast {

namespace {

// Whether the task's pictures come as 10-bit ones at this depth.
bool DeepPictures(const TVideoConvertTask& task, TPictureDepth depth) {
    const TVideoInfoReader& info = task.VideoInfo;
    // The count test also guards the clamp below, whose upper bound would be -1 for a source
    // without pictures.
    if (depth != TPictureDepth::Source || info.decoderKind != TDecoderKind::BuiltIn ||
        info.videoCount < 1)
        return false;
    return info.videoLooks[std::clamp(task.VideoStream, 0, info.videoCount - 1)].depth > 8;
}

}  // namespace

TPictureDepth PictureDepthFor(const TProfile& profile) {
    return profile.ProfileType == TProfileType::AVCodec ? TPictureDepth::Source
                                                        : TPictureDepth::Eight;
}

std::unique_ptr<DecoderBase> MakeDecoder(const TVideoConvertTask& task, TPictureDepth depth) {
    std::unique_ptr<DecoderBase> decoder;
    if (task.VideoInfo.decoderKind == TDecoderKind::BuiltIn)
        decoder = std::make_unique<BuiltInDecoder>(task.VideoInfo.Path());
    else
        decoder = std::make_unique<DirectShowDecoder>(task.VideoInfo.Path());
    decoder->SetDeepPictures(DeepPictures(task, depth));
    // A stream the decoder refuses leaves it on its first one, as the source was read; what it
    // delivers says which (StreamsOf with its own indexes).
    (void)decoder->SetVideoStream(task.VideoStream);
    const std::vector<int> kept = KeptSoundTracks(task);
    // Several tracks are asked for together; when the decoder refuses them, or one or none is
    // kept, the single-track call below takes over with the first kept track, or the task's own
    // when none is.
    if (kept.size() > 1 && decoder->SetAudioStreams(kept))
        return decoder;
    (void)decoder->SetAudioStream(kept.empty() ? task.AudioStream : kept.front());
    return decoder;
}

SourceStreamInfo StreamsOf(const TVideoConvertTask& task, TPictureDepth depth) {
    const TVideoInfoReader& info = task.VideoInfo;
    // Pictures, when there are none, keep the format the pipeline works in.
    const std::vector<int> kept = KeptSoundTracks(task);
    const int first = kept.empty() ? task.AudioStream : kept.front();
    SourceStreamInfo s = ChosenStreams(
        info.videoStreams, info.videoCount, task.VideoStream, info.audioStreams, info.audioCount,
        first, info.videoCount > 0 ? int32_t{info.pixelFormat} : int32_t{PixelFormatIYUV},
        info.videoLooks);
    if (DeepPictures(task, depth))
        s.PixelFormat = PixelFormatI010;
    if (info.videoCount > 0)
        s.Light = info.videoLights[std::clamp(task.VideoStream, 0, info.videoCount - 1)];
    if (first >= 0 && first < info.audioCount)
        TagsOf(info.audioTags[first], s.Language, s.Title);
    // Starts at 1 because the first kept track is already the main sound: with tracks 2, 0 and 3
    // kept, ChosenStreams gets 2 and FurtherTracks describes 0 and 3.
    for (size_t i = 1; i < kept.size(); ++i) {
        TSoundTrack track;
        track.SampleRate = info.audioStreams[kept[i]].sample_rate;
        track.Channels = info.audioStreams[kept[i]].channels;
        TagsOf(info.audioTags[kept[i]], track.Language, track.Title);
        s.FurtherTracks.push_back(track);
    }
    return s;
}

}  // namespace reelcast

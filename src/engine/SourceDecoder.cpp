#include "engine/SourceDecoder.h"

#include "backends/BuiltInDecoder.h"
#include "backends/DirectShowDecoder.h"
#include "engine/ConvertTask.h"

namespace reelcast {

std::unique_ptr<DecoderBase> MakeDecoder(const TVideoConvertTask& task) {
    std::unique_ptr<DecoderBase> decoder;
    if (task.VideoInfo.decoderKind == TDecoderKind::BuiltIn)
        decoder = std::make_unique<BuiltInDecoder>(task.VideoInfo.Path());
    else
        decoder = std::make_unique<DirectShowDecoder>(task.VideoInfo.Path());
    // A stream the decoder refuses leaves it on its first one, as the source was read; what it
    // delivers says which (StreamsOf with its own indexes).
    (void)decoder->SetVideoStream(task.VideoStream);
    (void)decoder->SetAudioStream(task.AudioStream);
    return decoder;
}

SourceStreamInfo StreamsOf(const TVideoConvertTask& task) {
    const TVideoInfoReader& info = task.VideoInfo;
    // Pictures, when there are none, keep the format the pipeline works in.
    return ChosenStreams(info.videoStreams, info.videoCount, task.VideoStream, info.audioStreams,
                         info.audioCount, task.AudioStream,
                         info.videoCount > 0 ? int32_t{info.pixelFormat} : int32_t{PixelFormatIYUV},
                         info.videoLooks);
}

}  // namespace reelcast

#pragma once

#include <memory>

#include "backends/DecoderBase.h"
#include "backends/SourceStreamInfo.h"

namespace reelcast {

class TProfile;
class TVideoConvertTask;

// How deep the pictures of a source come: 8 bits, or as the source has them, which is 10 bits
// (PixelFormatI010) where the built-in decoder reads a deeper source.
enum class TPictureDepth : uint8_t { Eight, Source };

// The depth for outputs of the profile: libquillon's encoders keep or dither the source's, the
// plug-ins take 8-bit pictures only.
TPictureDepth PictureDepthFor(const TProfile& profile);

// A decoder for the task's source: built-in or DirectShow as the source was read, set to the
// streams chosen for the task.
std::unique_ptr<DecoderBase> MakeDecoder(const TVideoConvertTask& task,
                                         TPictureDepth depth = TPictureDepth::Eight);

// The picture and sound the task's chosen streams deliver, as the encoder receives them.
SourceStreamInfo StreamsOf(const TVideoConvertTask& task,
                           TPictureDepth depth = TPictureDepth::Eight);

}  // namespace reelcast

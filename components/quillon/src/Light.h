#pragma once

// HDR10 static metadata between FFmpeg's side data and the library's PictureLight.
#include <string>

#include "Av.h"
#include "quillon/quillon.h"

namespace quillon {

// What a stream's own side data says; false when it says nothing.
bool StreamLight(const AVStream* stream, PictureLight* light);
// What a decoded picture's side data says; false when it says nothing.
bool FrameLight(const AVFrame* frame, PictureLight* light);
// Puts the light into a stream's side data, for the muxer to write.
bool AddStreamLight(AVStream* stream, const PictureLight& light);
// x265's parameters for it ("master-display=...:max-cll=..."), empty when nothing is known.
std::string X265LightParams(const PictureLight& light);

}  // namespace quillon

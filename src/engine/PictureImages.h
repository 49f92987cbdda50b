#pragma once

// What the program makes of one picture: a snapshot file and the borders of automatic cropping.
// Apart from the rest so that a program without previews does not need Qt's picture library.
#include <QString>

#include "backends/Failure.h"
#include "backends/FrameGeometry.h"
#include "engine/SharedPicture.h"

namespace reelcast {

// JPEG (quality 100), or BMP by extension, into path or the next free name beside it; the folder
// is made when missing. Fails also without a picture.
[[nodiscard]] TResult SaveSnapshot(const TSharedPicture& picture, const QString& path);

// The uniform borders around the content of the picture, never negative and leaving at least
// one pixel. False without a picture, or when it holds no content (one colour throughout):
// there is nothing to crop to.
[[nodiscard]] bool DetectBorders(const TSharedPicture& picture, TEdges& borders);

}  // namespace reelcast

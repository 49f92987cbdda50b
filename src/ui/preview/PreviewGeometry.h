#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>

#include "backends/FrameGeometry.h"

namespace reelcast {

// The size an output picture of width x height is shown at in a view: unchanged when it fits,
// otherwise shrunk to the view with its aspect kept; multiples of 4.
QSize FitOutputPreview(int width, int height, int viewWidth, int viewHeight);

// The size a source picture of width x height is shown at in a view: as large as the view allows
// with its aspect kept, multiples of 4.
QSize FitOriginalPreview(int width, int height, int viewWidth, int viewHeight);

// Where the cropping rectangle of crop (source pixels) stands over a source picture drawn in
// pictureRect.
QRectF PlaceCropRect(const QRect& pictureRect, QSize source, const TEdges& crop);

// The crop (to the nearest source pixel) that a cropping rectangle over a source picture drawn in
// pictureRect stands for; the inverse of PlaceCropRect.
TEdges CropOfRect(const QRectF& cropRect, const QRect& pictureRect, QSize source);

}  // namespace reelcast

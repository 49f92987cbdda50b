#pragma once

#include <QRect>

namespace reelcast {

// Where the two previews of the edit window stand in a preview area of width x height: both
// 4:3, side by side when both show, multiples of 4. A preview that is not shown gets an empty
// rectangle.
struct TPreviewPlaces {
    QRect Original, Output;
};

inline constexpr int kPreviewGap = 8;  // between the previews and at the sides
inline constexpr int kPreviewTitleHeight = 18;
inline constexpr int kPreviewReserve = 44;  // title and tool panel

TPreviewPlaces PlacePreviews(int width, int height, bool showOriginal, bool showOutput);

}  // namespace reelcast

/*
 * Fits one or two 4:3 previews into an area, limited by its width or its height, and centres them.
 */
#include "ui/edit/PreviewLayout.h"

#include <algorithm>

namespace reelcast {

TPreviewPlaces PlacePreviews(int width, int height, bool showOriginal, bool showOutput) {
    const int n = (showOriginal ? 1 : 0) + (showOutput ? 1 : 0);
    if (n == 0)
        return {};
    const int availableWidth = std::max((width - kPreviewGap * (n + 1)) / n, 0);
    const int availableHeight = std::max(height - kPreviewReserve, 0);
    int h = 3 * (availableWidth / 4);
    int w = availableWidth;
    // Both previews in 1000 x 400: 488 x 366 is too tall for the 356 available, so the size
    // becomes 474 x 356, then 472 x 356 in multiples of 4, with left edges at 24 and 504.
    if (availableHeight < h) {
        w = static_cast<int>(static_cast<double>(availableWidth) * availableHeight / h);
        h = availableHeight;
    }
    w -= w % 4;
    h -= h % 4;
    const int top = (availableHeight - h) / 2 + kPreviewTitleHeight;
    const int left = (width - kPreviewGap * (n + 1) - n * w) / 2 + kPreviewGap;
    TPreviewPlaces places;
    if (showOriginal && showOutput) {
        places.Original = QRect(left, top, w, h);
        places.Output = QRect(left + w + kPreviewGap, top, w, h);
    } else if (showOriginal) {
        places.Original = QRect(left, top, w, h);
    } else {
        places.Output = QRect(left, top, w, h);
    }
    return places;
}

}  // namespace reelcast

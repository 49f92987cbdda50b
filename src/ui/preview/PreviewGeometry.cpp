/*
 * Fits preview pictures into a view and turns a crop in source pixels into an on-screen rectangle
 * and back. Both fits try the view's full width first, fall back to its full height, then round
 * down. The two crop functions use the same scales, screen pixels per source pixel, so one undoes
 * the other.
 */
#include "ui/preview/PreviewGeometry.h"

#include <cmath>

namespace reelcast {

namespace {

// 355 becomes 352; a side below 4, negative ones included, becomes 0.
QSize RoundDown4(int width, int height) {
    return {width > 0 ? width / 4 * 4 : 0, height > 0 ? height / 4 * 4 : 0};
}

}  // namespace

QSize FitOutputPreview(int width, int height, int viewWidth, int viewHeight) {
    if (width <= 0 || height <= 0)
        return {0, 0};
    if (viewWidth >= width && viewHeight >= height)
        return RoundDown4(width, height);
    const double a = static_cast<double>(width) / height;
    int w = viewWidth;
    auto h = static_cast<int>(viewWidth / a);
    // 1920 x 1080 in a 400 x 200 view: the full width would need about 225 rows, so the height
    // rules and gives 355 x 200, rounded to 352 x 200.
    if (h > viewHeight) {
        h = viewHeight;
        w = static_cast<int>(viewHeight * a);
    }
    return RoundDown4(w, h);
}

QSize FitOriginalPreview(int width, int height, int viewWidth, int viewHeight) {
    if (width <= 0 || height <= 0)
        return {0, 0};
    // No early return for a picture that fits: 100 x 50 in a 400 x 400 view grows to 400 x 200.
    const double a = static_cast<double>(width) / height;
    int w = viewWidth;
    auto h = static_cast<int>(viewWidth / a);
    if (viewHeight < h) {
        w = static_cast<int>(a * viewHeight);
        h = viewHeight;
    }
    return RoundDown4(w, h);
}

QRectF PlaceCropRect(const QRect& pictureRect, QSize source, const TEdges& crop) {
    if (pictureRect.isEmpty() || source.isEmpty())
        return {};
    // QRectF's right() is left plus width, while QRect's is one less; the edge sums below need the
    // former.
    const QRectF b(pictureRect);
    const double sx = b.width() / source.width(), sy = b.height() / source.height();
    return QRectF(QPointF(b.left() + crop.Left * sx, b.top() + crop.Top * sy),
                  QPointF(b.right() - crop.Right * sx, b.bottom() - crop.Bottom * sy));
}

TEdges CropOfRect(const QRectF& cropRect, const QRect& pictureRect, QSize source) {
    if (pictureRect.isEmpty() || source.isEmpty())
        return {};
    const QRectF b(pictureRect);
    const double sx = b.width() / source.width(), sy = b.height() / source.height();
    const auto nearest = [](double pixels) { return static_cast<int32_t>(std::lround(pixels)); };
    return {nearest((cropRect.left() - b.left()) / sx), nearest((cropRect.top() - b.top()) / sy),
            nearest((b.right() - cropRect.right()) / sx),
            nearest((b.bottom() - cropRect.bottom()) / sy)};
}

}  // namespace reelcast

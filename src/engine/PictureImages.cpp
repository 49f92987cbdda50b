#include "engine/PictureImages.h"

#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/OutputFile.h"

namespace reelcast {

namespace {

// The preview picture as an upright 32-bit image; null when it cannot be converted.
QImage ImageOf(const Picture& picture) {
    PixelConverter* c = quillon_create_pixel_converter();
    Picture* rgb = quillon_create_picture(picture.width, picture.height, PixelFormatRGB32);
    QImage image;
    if (c && rgb &&
        c->ops->Init(c, picture.width, picture.height, picture.format, PixelFormatRGB32) &&
        c->ops->ConvertPicture(c, &picture, rgb)) {
        image = QImage(picture.width, picture.height, QImage::Format_RGB32);
        for (int k = 0; k < picture.height; ++k)
            std::memcpy(image.scanLine(picture.height - 1 - k), rgb->data + k * rgb->stride,
                        static_cast<size_t>(picture.width) * 4);
    }
    quillon_free_picture(rgb);
    quillon_free_pixel_converter(c);
    return image;
}

}  // namespace

TResult SaveSnapshot(const TSharedPicture& picture, const QString& path) {
    const QImage image = picture ? ImageOf(*picture) : QImage();
    if (image.isNull()) {
        TFailure f;
        f.Kind = TFailureKind::Refused;
        f.Why = QStringLiteral("there is no picture to save yet");
        return f;
    }
    // Written under a temporary name and named only when complete; an existing file keeps its
    // name and the picture takes the next free one.
    TOutputFile file;
    if (!file.Reserve(path))
        return ReserveFailure(file, path);
    const bool saved = QFileInfo(path).suffix().toLower() == u"bmp"
                           ? image.save(file.TemporaryPath(), "BMP")
                           : image.save(file.TemporaryPath(), "JPEG", 100);
    if (!saved)
        return OutputFailure(EIO, path);
    if (!file.Commit())
        return OutputFailure(file.Error(), path);
    return TResult::Success();
}

bool DetectBorders(const TSharedPicture& picture, TEdges& borders) {
    const QImage image = picture ? ImageOf(*picture) : QImage();
    if (image.isNull())
        return false;
    const int w = image.width(), h = image.height();
    const QRgb reference = image.pixel(0, 0);
    auto plain = [reference](QRgb p) {
        return std::abs(qRed(p) - qRed(reference)) <= 20 &&
               std::abs(qGreen(p) - qGreen(reference)) <= 20 &&
               std::abs(qBlue(p) - qBlue(reference)) <= 20;
    };
    int firstRow = -1, lastRow = -1, minCol = w, maxCol = 0;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = -1, last = -1;
        for (int x = 0; x < w; ++x)
            if (!plain(row[x])) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            continue;
        if (firstRow < 0)
            firstRow = y;
        lastRow = y;
        minCol = std::min(minCol, first);
        maxCol = std::max(maxCol, last);
    }
    if (firstRow < 0)
        return false;  // one colour throughout: no content to crop to
    TEdges found;
    found.Top = firstRow;
    found.Left = minCol;
    found.Bottom = lastRow > firstRow ? h - lastRow : h - (firstRow + 2);
    found.Right = minCol < maxCol ? w - maxCol : w - (minCol + 2);
    // Content in the last row or column alone: the margins still leave a picture.
    found.Bottom = std::clamp(found.Bottom, 0, h - 1 - found.Top);
    found.Right = std::clamp(found.Right, 0, w - 1 - found.Left);
    borders = found;
    return true;
}

}  // namespace reelcast

#include "engine/PictureImages.h"

#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/OutputFile.h"

namespace reelcast {

namespace {

// How far a bar's pixels stray from its colour with an ordinary encoder's noise and ringing.
constexpr int kBarTolerance = 24;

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
    // Bars are one colour up to the encoder's noise and ringing; the picture differs from it.
    auto differs = [reference](QRgb p) {
        return std::max({std::abs(qRed(p) - qRed(reference)),
                         std::abs(qGreen(p) - qGreen(reference)),
                         std::abs(qBlue(p) - qBlue(reference))}) > kBarTolerance;
    };
    // A row or column is picture when more than a two-hundredth of it differs: a speck of noise
    // in a bar is not.
    const int rowNeeds = w / 200, columnNeeds = h / 200;
    std::vector<int> columnCounts(static_cast<size_t>(w), 0);
    int firstRow = -1, lastRow = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int count = 0;
        for (int x = 0; x < w; ++x)
            if (differs(row[x])) {
                ++count;
                ++columnCounts[static_cast<size_t>(x)];
            }
        if (count <= rowNeeds)
            continue;
        if (firstRow < 0)
            firstRow = y;
        lastRow = y;
    }
    int firstColumn = -1, lastColumn = -1;
    for (int x = 0; x < w; ++x)
        if (columnCounts[static_cast<size_t>(x)] > columnNeeds) {
            if (firstColumn < 0)
                firstColumn = x;
            lastColumn = x;
        }
    if (firstRow < 0 || firstColumn < 0)
        return false;  // one colour throughout: no content to crop to
    // The margins end where the picture begins: its first and last rows and columns stay.
    borders = TEdges{firstColumn, firstRow, w - 1 - lastColumn, h - 1 - lastRow};
    return true;
}

}  // namespace reelcast

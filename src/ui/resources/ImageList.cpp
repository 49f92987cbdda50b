/*
 * Loads picture files into icons and keeps them by position. Add reads the plain file first and
 * looks for the dense copy only when that succeeds, then appends a slot either way, so callers can
 * count on one position per call.
 */
#include "ui/resources/ImageList.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

namespace reelcast {

namespace {
constexpr int kLargestSide = 512;
}

QImage ReadPictureFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

QString DensePicturePath(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return base + QStringLiteral("@2x") + (suffix.isEmpty() ? QString() : u'.' + suffix);
}

bool TImageList::SetSize(int width, int height) {
    if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide)
        return false;
    size_ = QSize(width, height);
    return true;
}

bool TImageList::Add(const QString& path) {
    QIcon icon;
    const QImage image = ReadPictureFile(path);
    if (!image.isNull()) {
        icon.addPixmap(QPixmap::fromImage(image));
        QImage dense = ReadPictureFile(DensePicturePath(path));
        if (!dense.isNull()) {
            // With ratio 2 a 32 by 32 copy counts as 16 by 16, so it serves as the sharp version
            // of the same icon.
            dense.setDevicePixelRatio(2.0);
            icon.addPixmap(QPixmap::fromImage(dense));
        }
    }
    icons_.push_back(icon);
    return !icon.isNull();
}

QIcon TImageList::Icon(int index) const {
    if (index < 0 || index >= Count())
        return {};
    return icons_[static_cast<size_t>(index)];
}

}  // namespace reelcast

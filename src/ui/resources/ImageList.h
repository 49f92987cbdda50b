#pragma once

#include <QIcon>
#include <QSize>
#include <QString>
#include <vector>

namespace reelcast {

// Pictures of one size addressed by position, as toolbars, rows and buttons use them. A slot may
// be empty; its position still counts.
class TImageList {
  public:
    TImageList(int width, int height) : size_(width, height) {}

    QSize Size() const { return size_; }
    // Sizes outside 1 to 512 are refused and change nothing.
    [[nodiscard]] bool SetSize(int width, int height);
    int Count() const { return static_cast<int>(icons_.size()); }
    void Clear() { icons_.clear(); }

    // Adds a slot holding the picture file at path, with its "@2x" copy for dense screens when
    // there is one. The slot stays empty when the file is missing or not a readable picture.
    [[nodiscard]] bool Add(const QString& path);
    void AddEmpty() { icons_.emplace_back(); }

    [[nodiscard]] bool IsEmpty(int index) const { return Icon(index).isNull(); }
    // A null icon for an empty slot or a position outside the list.
    QIcon Icon(int index) const;

  private:
    QSize size_;
    std::vector<QIcon> icons_;
};

// The picture file at path as an image; a null image when it is not a readable picture in a
// regular file (a pipe or a device is never opened).
QImage ReadPictureFile(const QString& path);

// path with "@2x" before its extension.
QString DensePicturePath(const QString& path);

}  // namespace reelcast

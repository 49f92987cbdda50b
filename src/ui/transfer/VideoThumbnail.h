#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace reelcast {

// The size of the thumbnail the PSP shows beside a video.
inline constexpr QSize kThumbnailSize(160, 120);

// The first picture of the video at path, stretched to 160 x 120; a null image when the file has
// no picture that can be decoded. Waits for the decoder (it delivers on a thread of its own), so
// call it off the window's thread.
QImage MakeVideoThumbnail(const QString& path);

// The picture as JPEG data; empty when it cannot be encoded.
QByteArray EncodeThumbnail(const QImage& thumbnail);

// The thumbnail file that belongs beside the video at path: the same name with ".THM".
QString ThumbnailPathOf(const QString& videoPath);

// Writes thumbnail as the ".THM" file of a video that has just been given its name; a thumbnail
// left there by an earlier video of that name is replaced. False when nothing was written.
[[nodiscard]] bool SaveThumbnailBeside(const QString& videoPath, const QImage& thumbnail);

}  // namespace reelcast

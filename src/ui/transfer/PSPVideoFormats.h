#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace reelcast {

// The kinds of video the PSP plays from its memory stick, in the order of the window's list.
enum class TPSPVideoFormat { Mpeg4 = 0, Avc = 1, HAvc = 2 };
inline constexpr int kPSPVideoFormatCount = 3;

struct TPSPVideoFormatInfo {
    QString caption;      // "MPEG4 Video"
    QString movieFolder;  // below the volume's root, ends in "/"
    QString copyPrefix;   // numbered copy names start with it; empty: copies keep their names
    QString listPattern;  // the files of the movie folder the PSP list shows
};

const TPSPVideoFormatInfo& PSPVideoFormatInfo(TPSPVideoFormat format);
QStringList PSPVideoFormatCaptions();
// The format at a list position; nullopt outside the list.
std::optional<TPSPVideoFormat> PSPVideoFormatAt(int index);

// The folder whose presence on a volume marks a PSP memory stick.
inline const QString kPSPRootFolder = QStringLiteral("MP_ROOT");

// Which of the PSP's formats the video at path is in: nullopt when the PSP cannot play it or it
// cannot be read. Reads the file's headers; call it off the window's thread.
std::optional<TPSPVideoFormat> ProbePSPVideoFormat(const QString& path);

}  // namespace reelcast

#pragma once

#include <QString>
#include <atomic>
#include <optional>
#include <vector>

#include "ui/transfer/PSPVideoFormats.h"

namespace reelcast {

// One row of the window's file lists.
struct TPSPFileRecord {
    QString path;
    QString name;
    qint64 sizeKB = 0;                      // bytes / 1024, rounded down
    QString dateText;                       // modified, in the desktop's short date and time format
    std::optional<TPSPVideoFormat> format;  // computer list only
};

// The files of folder whose names match pattern (case ignored, as on the PSP's memory stick):
// regular files only, no hidden files, no links, in name order.
std::vector<TPSPFileRecord> ListVideoFiles(const QString& folder, const QString& pattern);

// The MP4 files of folder the PSP can play, each with its format. stop, when set, ends the
// search early with what was found so far. Reads every file's headers: call it off the window's
// thread.
std::vector<TPSPFileRecord> ListPlayableVideos(const QString& folder,
                                               const std::atomic<bool>* stop = nullptr);

}  // namespace reelcast

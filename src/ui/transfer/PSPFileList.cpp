/*
 * Turns a folder's contents into records for the transfer window's lists. ListVideoFiles reads
 * only what the file system tells; ListPlayableVideos takes its MP4 records and opens each file to
 * learn the format, keeping those that have one.
 */
#include "ui/transfer/PSPFileList.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace reelcast {

std::vector<TPSPFileRecord> ListVideoFiles(const QString& folder, const QString& pattern) {
    std::vector<TPSPFileRecord> records;
    // An empty path would make QDir stand for the current directory and list unrelated files.
    if (folder.isEmpty())
        return records;
    const QDir dir(folder);
    // Without QDir::System and QDir::Hidden, pipes, devices and hidden files are left out.
    const QFileInfoList files =
        dir.entryInfoList({pattern}, QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    const QLocale locale = QLocale::system();
    for (const QFileInfo& file : files) {
        if (!file.isFile() || file.isSymLink())
            continue;
        records.push_back({file.absoluteFilePath(), file.fileName(), file.size() / 1024,
                           locale.toString(file.lastModified(), QLocale::ShortFormat),
                           std::nullopt});
    }
    return records;
}

std::vector<TPSPFileRecord> ListPlayableVideos(const QString& folder,
                                               const std::atomic<bool>* stop) {
    std::vector<TPSPFileRecord> playable;
    for (TPSPFileRecord& record : ListVideoFiles(folder, QStringLiteral("*.mp4"))) {
        // Looked at between files only: a probe already begun runs to its end before the search
        // stops.
        if (stop && *stop)
            break;
        // Probing comes after the cheap listing because it opens the file with a decoder.
        record.format = ProbePSPVideoFormat(record.path);
        if (record.format)
            playable.push_back(std::move(record));
    }
    return playable;
}

}  // namespace reelcast

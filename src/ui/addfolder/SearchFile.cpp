/*
 * Walks folder trees with a stack of its own instead of recursion and reports matching files as it
 * meets them. The constructor reduces the patterns to bare extensions and stacks the start
 * folders. Run then takes one folder at a time, and SearchFolder puts that folder's subfolders
 * back on the same stack. A folder's device and inode go into seen_ when it is stacked, which
 * keeps it from being stacked again.
 */
#include "ui/addfolder/SearchFile.h"

#include <sys/stat.h>
#include <QDir>
#include <QFileInfo>
#include <optional>

#include "core/ShellHelpers.h"

namespace reelcast {

namespace {

// The folder behind a path, following links, so that two ways to one folder compare equal.
std::optional<std::pair<std::uint64_t, std::uint64_t>> FolderIdOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return std::make_pair(static_cast<std::uint64_t>(info.st_dev),
                          static_cast<std::uint64_t>(info.st_ino));
}

}  // namespace

SearchFile::SearchFile(const QString& patterns, const QString& folders, const SearchLimits& limits,
                       bool includeSubdirs)
    : limits_(limits), includeSubdirs_(includeSubdirs) {
    // Keeps what follows the last dot, lower-cased and without repeats: "*.AVI; *.rm;*.avi" gives
    // "avi" and "rm", and "*.*" gives "*".
    for (const QString& pattern : patterns.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype dot = pattern.lastIndexOf(u'.');
        const QString ext = dot < 0 ? pattern.trimmed() : pattern.mid(dot + 1).trimmed();
        if (!ext.isEmpty() && !extensions_.contains(ext.toLower()))
            extensions_.append(ext.toLower());
    }
    for (const QString& folder : folders.split(u';', Qt::SkipEmptyParts)) {
        const QString path = WithTrailingSlash(folder.trimmed());
        const auto id = FolderIdOf(path);
        // insert().second is false for an id already present, so "/a;/a/" stacks one folder. A
        // path that is no folder has no id and is dropped.
        if (id && seen_.insert(*id).second)
            pending_.append(path);
    }
}

// A name without a dot has an empty extension, which only "*" matches, since the constructor
// stores no empty one.
bool SearchFile::Matches(const QString& fileName) const {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    for (const QString& wanted : extensions_) {
        if (wanted == u'*' || wanted == ext)
            return true;
    }
    return false;
}

bool SearchFile::Accepted(const QString& fullPath) const {
    for (const auto& limit : limits_) {
        if (!limit->Accept(fullPath))
            return false;
    }
    return true;
}

void SearchFile::Run(SearchCallBackBase& callback, const std::atomic<bool>& stop) {
    while (!pending_.isEmpty() && !stop.load()) {
        const QString folder = pending_.takeLast();
        callback.SearchingFolder(folder);
        SearchFolder(folder, callback, stop);
    }
}

void SearchFile::SearchFolder(const QString& folder, SearchCallBackBase& callback,
                              const std::atomic<bool>& stop) {
    // An unreadable folder lists nothing.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    // Subfolders are stacked before the files are tested. Run takes the last one first, so of
    // subfolders a and b, b is searched with its own subfolders before a.
    if (includeSubdirs_) {
        for (const QFileInfo& entry : entries) {
            if (!entry.isDir())
                continue;
            const QString path = folder + entry.fileName() + u'/';
            const auto id = FolderIdOf(path);
            if (id && seen_.insert(*id).second)
                pending_.append(path);
        }
    }
    for (const QFileInfo& entry : entries) {
        if (stop.load())
            return;
        // isDir() follows links, so a link to a folder is not reported as a file.
        if (entry.isDir() || !Matches(entry.fileName()))
            continue;
        const QString fullPath = folder + entry.fileName();
        if (!Accepted(fullPath))
            continue;
        SearchResultItem item{fullPath, entry.fileName(), entry.size(), entry.lastModified()};
        results_.push_back(item);
        callback.FileFound(item);
    }
}

}  // namespace reelcast

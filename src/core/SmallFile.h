#pragma once

// Small files of the program's own (settings, tables, the kept task list): read only when they
// are regular files of a sane size, written so that a crash never leaves one half-written.
#include <sys/types.h>
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "core/Result.h"

namespace reelcast {

// How a small file came to be read, or why it was not.
enum class TSmallRead : std::uint8_t {
    Read,
    Missing,     // nothing by that name
    NotRegular,  // a folder, a FIFO, a device or a link
    TooLarge,
    Unreadable,
};

struct TSmallFile {
    TSmallRead How = TSmallRead::Missing;
    QByteArray Bytes;
};

// The file's bytes when it is a regular file of at most mostBytes. Opened without blocking and,
// with noLinks, without following a link in its place.
TSmallFile ReadSmallFile(const QString& path, off_t mostBytes, bool noLinks = false);

// Replaces path with bytes: a new file beside it, synced to the disk, then renamed over it, so
// the old content or the new one is there, never a part. A link at path is replaced, never
// followed. The folder is made when it is not there.
[[nodiscard]] TResult WriteFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace reelcast

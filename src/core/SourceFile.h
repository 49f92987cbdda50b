#pragma once

#include <QString>
#include <cstdint>

namespace reelcast {

// What stands at a source path. Only a regular file is ever opened as a source: a FIFO, a device
// or a socket would block a reader or never end.
enum class TSourceKind { Regular, Missing, NotRegular };

TSourceKind SourceKindOf(const QString& path);
[[nodiscard]] inline bool IsRegularFile(const QString& path) {
    return SourceKindOf(path) == TSourceKind::Regular;
}
// The size of the file at path in bytes; -1 when there is none.
int64_t FileSizeOf(const QString& path);

}  // namespace reelcast

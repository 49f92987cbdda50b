/*
 * Asks stat what stands at a path, so symbolic links are followed and a link to a regular file
 * counts as one; an empty path or failed stat counts as missing.
 */
#include "core/SourceFile.h"

#include <sys/stat.h>

#include <QFile>

namespace reelcast {

TSourceKind SourceKindOf(const QString& path) {
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return TSourceKind::Missing;
    return S_ISREG(st.st_mode) ? TSourceKind::Regular : TSourceKind::NotRegular;
}

int64_t FileSizeOf(const QString& path) {
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

}  // namespace reelcast

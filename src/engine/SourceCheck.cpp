#include "engine/SourceCheck.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "core/Folders.h"
#include "core/SourceFile.h"

namespace reelcast {

TFailure SourceReadFailure(const QString& path) {
    TFailure f;
    f.Subject = path;
    switch (SourceKindOf(path)) {
        case TSourceKind::Missing:
            f.Kind = TFailureKind::SourceMissing;
            return f;
        case TSourceKind::NotRegular:
            f.Kind = TFailureKind::SourceNotRegular;
            return f;
        case TSourceKind::Regular:
            break;
    }
    // Non-blocking, so that a file swapped for a FIFO meanwhile cannot hold the caller.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        f.Kind = TFailureKind::SourceUnreadable;
        f.Why = SystemWords(errno);
        return f;
    }
    static_cast<void>(::close(fd));  // only opened, to tell an unreadable file
    f.Kind = TFailureKind::SourceUndecodable;
    f.Why = FileSizeOf(path) == 0 ? QStringLiteral("the file is empty")
                                  : QStringLiteral("neither decoder can read it as video or sound");
    return f;
}

}  // namespace reelcast

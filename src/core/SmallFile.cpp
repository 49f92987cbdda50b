/*
 * Reads and replaces whole small files, returning the reason when that fails. ReadSmallFile opens
 * first and then examines the open descriptor, so its checks concern the same file it reads.
 * WriteFileAtomically makes the folder, leaves the swap to ReplaceFile and turns a nonzero errno
 * into a TFailure.
 */
#include "core/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "core/FileReplace.h"

#include "core/Folders.h"

namespace reelcast {

namespace {

TFailure WriteFailure(int error, const QString& path) {
    return TFailure{TFailureKind::OutputUnwritable, path, SystemWords(error)};
}

}  // namespace

TSmallFile ReadSmallFile(const QString& path, off_t mostBytes, bool noLinks) {
    TSmallFile file;
    const QByteArray name = QFile::encodeName(path);
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat could
    // refuse it.
    const int fd =
        ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noLinks ? O_NOFOLLOW : 0));
    if (fd < 0) {
        // ELOOP is what O_NOFOLLOW yields for a link at path, hence NotRegular.
        file.How = errno == ENOENT  ? TSmallRead::Missing
                   : errno == ELOOP ? TSmallRead::NotRegular
                                    : TSmallRead::Unreadable;
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.How = TSmallRead::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        file.How = TSmallRead::NotRegular;
    } else if (st.st_size > mostBytes) {
        // Refused before the buffer is made, which bounds it to mostBytes + 1.
        file.How = TSmallRead::TooLarge;
    } else {
        file.How = TSmallRead::Read;
        // One byte more than it says, so a file that grows while it is read is seen to.
        file.Bytes.resize(static_cast<qsizetype>(st.st_size) + 1);
        qsizetype got = 0;
        // A file of 10 bytes gets a buffer of 11: one read gives 10, the next 0 ends the loop. If
        // it has grown, 11 arrive, and with mostBytes 10 that is TooLarge.
        while (got < file.Bytes.size()) {
            const ssize_t n =
                ::read(fd, file.Bytes.data() + got, static_cast<size_t>(file.Bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                file.How = TSmallRead::Unreadable;
            if (n <= 0)
                break;
            got += n;
        }
        file.Bytes.truncate(got);
        if (file.How == TSmallRead::Read && got > mostBytes)
            file.How = TSmallRead::TooLarge;
        // Bytes read before an error are dropped, so callers find content only with Read.
        if (file.How != TSmallRead::Read)
            file.Bytes.clear();
    }
    static_cast<void>(::close(fd));  // read only: nothing is lost
    return file;
}

TResult WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    if (TResult made = MakeFolder(QFileInfo(path).path()); !made)
        return made;
    if (const int error = ReplaceFile(path, bytes); error != 0)
        return WriteFailure(error, path);
    return TResult::Success();
}

}  // namespace reelcast

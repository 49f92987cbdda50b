// Update packages: whatever an archive holds, unpacking writes only folders and plain files
// inside its own folder, and an accepted package is on disk as it says.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "LoaderDriver.h"
#include "update/PackageUnpacker.h"

namespace reelcast::fuzz {

namespace {

// Everything under folder, links and special files too, never followed.
QStringList Entries(const QString& folder) {
    QStringList found;
    // System makes the list take in sockets, FIFOs and broken links, which Qt leaves out
    // otherwise. Subdirectories without FollowSymlinks names a link but does not walk through it.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

}  // namespace

void FuzzLoader(const QByteArray& input) {
    const QString staging = OwnFolder() + QStringLiteral("staging");
    const QString beside = OwnFolder() + QStringLiteral("beside");
    // The process runs many inputs in the same folder, so entries of the last one must go first or
    // they would be judged as this one's. On the first run there is nothing to remove, which also
    // counts as success.
    FUZZ_CHECK(QDir(staging).removeRecursively() && QDir().mkpath(staging));
    FUZZ_CHECK(QDir().mkpath(beside));
    const QString package = WriteOwnFile(QStringLiteral("package.tar.gz"), input);

    const int fd = ::open(QFile::encodeName(package).constData(), O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    const TUnpackResult result = UnpackPackage(fd, staging);
    // UnpackPackage must leave the descriptor open: closing it here fails if it was closed
    // already.
    FUZZ_CHECK(::close(fd) == 0);
    FUZZ_CHECK(result.Ok == result.Error.isEmpty());

    FUZZ_CHECK(Entries(beside).isEmpty());
    // The three are staging, beside and package.tar.gz; a fourth means that something was written
    // outside staging.
    FUZZ_CHECK(QDir(OwnFolder())
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                   .size() == 3);
    for (const QString& path : Entries(staging)) {
        // lstat describes a link itself, so a link to a plain file fails here too. Refused
        // packages are checked as well, since the loop runs before the return.
        struct stat st {};
        FUZZ_CHECK(::lstat(QFile::encodeName(path).constData(), &st) == 0);
        FUZZ_CHECK(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode));
        if (S_ISREG(st.st_mode))
            FUZZ_CHECK((st.st_mode & 07777) == 0755 || (st.st_mode & 07777) == 0644);
    }
    if (!result.Ok)
        return;
    for (const QString& file : result.Files) {
        FUZZ_CHECK(!file.startsWith(u'/') && !file.split(u'/').contains(QStringLiteral("..")));
        const QFileInfo info(staging + u'/' + file);
        FUZZ_CHECK(info.isFile() && !info.isSymLink());
    }
}

}  // namespace reelcast::fuzz

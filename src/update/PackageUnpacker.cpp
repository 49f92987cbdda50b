/*
 * Unpacks a gzip-compressed tar from an open descriptor into a folder, in archive order and
 * without holding whole files in memory. An entry's path and kind are checked before anything is
 * created for it, and the data is counted as it is written. The first refusal ends the work but
 * leaves earlier entries on disk, so a second run into the same folder is refused at the first
 * file that already exists.
 */
#include "update/PackageUnpacker.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <optional>

#include "update/FileDescriptor.h"

namespace reelcast {

namespace {

// Applies to the unpacked data of the whole archive, so a small package that expands enormously is
// stopped while it is being written.
constexpr qint64 kMaxUnpackedBytes = qint64(16) * 1024 * 1024 * 1024;
constexpr int kMaxEntries = 100000;
constexpr qsizetype kMaxPathLength = 1024;

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

// The entry's path relative to the package root: empty for the root itself, nullopt when refused.
std::optional<QString> CleanEntryPath(const char* raw) {
    if (!raw)
        return std::nullopt;
    QString path = QString::fromUtf8(raw);
    // Trimming comes before the checks, so "./bin/app/" becomes "bin/app" and "./" becomes the
    // root, while "/bin/app" and "bin//app" are refused.
    while (path.startsWith(QLatin1String("./")))
        path.remove(0, 2);
    while (path.endsWith(u'/'))
        path.chop(1);
    if (path.isEmpty() || path == QLatin1String("."))
        return QString();
    if (path.size() > kMaxPathLength || path.startsWith(u'/') || path.contains(u'\\') ||
        path.contains(QChar(0)))
        return std::nullopt;
    // Compares whole parts, so a name such as "..data" passes while "bin/../app" is refused.
    for (const QString& part : path.split(u'/'))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
    return path;
}

TUnpackResult Refuse(const QString& error) {
    return {false, QStringLiteral("The package cannot be unpacked: ") + error, {}};
}

}  // namespace

TUnpackResult UnpackPackage(int fd, const QString& destination, const TFetchCancelled& cancelled) {
    const std::unique_ptr<archive, ArchiveFree> reader(archive_read_new());
    if (!reader)
        return Refuse(QStringLiteral("out of memory"));
    archive* a = reader.get();
    if (archive_read_support_filter_gzip(a) != ARCHIVE_OK ||
        archive_read_support_format_tar(a) != ARCHIVE_OK ||
        archive_read_open_fd(a, fd, 64 * 1024) != ARCHIVE_OK)
        return Refuse(QString::fromUtf8(archive_error_string(a)));

    const QDir root(destination);
    TUnpackResult result;
    qint64 total = 0;
    int entries = 0;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        // Asked between entries, so a file already being written is completed first.
        if (cancelled && cancelled())
            return {false, QStringLiteral("The update was cancelled."), {}};
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF)
            break;
        // libarchive's codes grow more negative with severity: a warning still gives a usable
        // header, while failed and fatal results stop here.
        if (r < ARCHIVE_WARN)
            return Refuse(QString::fromUtf8(archive_error_string(a)));
        if (++entries > kMaxEntries)
            return Refuse(QStringLiteral("too many entries"));
        const char* rawName = archive_entry_pathname_utf8(entry);
        if (!rawName)
            rawName = archive_entry_pathname(entry);
        const std::optional<QString> path = CleanEntryPath(rawName);
        if (!path)
            return Refuse(QStringLiteral("the entry \"%1\" has a path that is not allowed")
                              .arg(QString::fromUtf8(rawName ? rawName : "")));
        // A later entry could be written through a link to a place outside the destination. Hard
        // links need this test of their own, since they can carry the type of a regular file.
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry))
            return Refuse(QStringLiteral("the entry \"%1\" is a link").arg(*path));
        const unsigned type = archive_entry_filetype(entry);
        if (type == AE_IFDIR) {
            if (!path->isEmpty() && !root.mkpath(*path))
                return Refuse(QStringLiteral("the folder \"%1\" cannot be made").arg(*path));
            continue;
        }
        if (type != AE_IFREG || path->isEmpty())
            return Refuse(QStringLiteral("the entry \"%1\" is not a file or folder").arg(*path));

        const QString target = root.filePath(*path);
        // A tar need not list a folder before the files in it. For a top-level name such as "app"
        // the parent is ".", which needs no folder made.
        const QString parent = QFileInfo(*path).path();
        if (parent != QLatin1String(".") && !root.mkpath(parent))
            return Refuse(QStringLiteral("the folder \"%1\" cannot be made").arg(parent));
        // Keeps just the question of whether the file is executable: 0700 becomes 0755 and 0600
        // becomes 0644. Other bits, such as set-user-ID, are dropped.
        const mode_t mode = (archive_entry_perm(entry) & 0111) ? 0755 : 0644;
        // O_EXCL makes a repeated name fail with EEXIST instead of overwriting the earlier file.
        TFileDescriptor out(::open(QFile::encodeName(target).constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (out.get() < 0)
            return Refuse(errno == EEXIST
                              ? QStringLiteral("the entry \"%1\" is given twice").arg(*path)
                              : QStringLiteral("\"%1\" cannot be written").arg(*path));
        if (::fchmod(out.get(), mode) != 0)  // whatever the umask
            return Refuse(QStringLiteral("\"%1\" cannot be written").arg(*path));
        for (;;) {
            const la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
            if (n == 0)
                break;
            if (n < 0)
                return Refuse(QString::fromUtf8(archive_error_string(a)));
            total += n;
            if (total > kMaxUnpackedBytes)
                return Refuse(QStringLiteral("it is too large"));
            // write may take part of the block or be interrupted by a signal, so done advances by
            // what was really taken until all n bytes are out.
            for (la_ssize_t done = 0; done < n;) {
                const ssize_t w =
                    ::write(out.get(), buffer.constData() + done, static_cast<size_t>(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    return Refuse(QStringLiteral("\"%1\" cannot be written").arg(*path));
                done += w;
            }
        }
        // Closed explicitly because the destructor would discard an error reported at this point.
        if (!out.Close())
            return Refuse(QStringLiteral("\"%1\" cannot be written").arg(*path));
        result.Files.append(*path);
    }
    // Reached only through the end of the archive, so a result that is Ok lists the files of the
    // complete package; folders are not listed.
    result.Ok = true;
    return result;
}

}  // namespace reelcast

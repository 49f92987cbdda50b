/*
 * Makes folders and judges whether they can be written into, asking the system directly and
 * turning its error numbers into words or a TResult. MakeFolderPath does the creating and
 * MakeFolder only wraps its number, while FolderUsable creates nothing and judges by what is on
 * the disk already. No state is kept, but errno has to be read straight after the call that set
 * it.
 */
#include "core/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace reelcast {

namespace {

bool IsFolder(const QByteArray& path) {
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What stops the program from writing into folder; empty when nothing does.
QString FolderProblem(const QString& folder) {
    if (!QDir::isAbsolutePath(folder))
        return QStringLiteral("it is not a full path");
    // The nearest part of the path that is there decides.
    QString existing = QDir::cleanPath(folder);
    struct stat st;
    // With only /a there, /a/b/c fails twice with ENOENT and /a is what gets judged. Another
    // error, such as ENOTDIR for a file in the middle of the path, ends the climb at once.
    while (::stat(QFile::encodeName(existing).constData(), &st) != 0) {
        if (errno != ENOENT)
            return SystemWords(errno);
        const QString up = QFileInfo(existing).path();
        // The root is its own parent, so the climb cannot go on for ever.
        if (up == existing)
            return SystemWords(ENOENT);
        existing = up;
    }
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is a file, not a folder").arg(existing);
    // Making an entry in a folder takes search permission as well as write permission.
    if (::access(QFile::encodeName(existing).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("%1 cannot be written (%2)").arg(existing, SystemWords(errno));
    return {};
}

}  // namespace

int MakeFolderPath(const QString& folder) {
    QByteArray path = QFile::encodeName(folder);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    // An empty path is what a file name without a folder part leaves: there is nothing to make.
    if (path.isEmpty() || IsFolder(path))
        return 0;
    // Each step from the top, so the error is the one of the first folder that cannot be made.
    for (qsizetype at = 1; at <= path.size(); ++at) {
        // For "/a/b" the steps are "/a" and "/a/b"; starting at 1 passes over the empty text
        // before the first slash.
        if (at < path.size() && path[at] != '/')
            continue;
        const QByteArray step = path.left(at);
        if (::mkdir(step.constData(), 0777) == 0)
            continue;
        const int error = errno;
        if (error != EEXIST)
            return error;
        // EEXIST is usual for the parents, but a file of that name gives it too. A link to a
        // folder passes, since stat follows it.
        if (!IsFolder(step))
            return ENOTDIR;
    }
    return 0;
}

TResult MakeFolder(const QString& folder) {
    if (const int error = MakeFolderPath(folder))
        return FolderFailure(error, folder);
    return TResult::Success();
}

TResult FolderUsable(const QString& folder) {
    const QString problem = FolderProblem(folder);
    if (problem.isEmpty())
        return TResult::Success();
    TFailure f;
    f.Kind = TFailureKind::FolderUncreatable;
    f.Subject = folder;
    f.Why = problem;
    return f;
}

QString TypedFolder(const QString& text) {
    QString path = text.trimmed();
    // mid(1) keeps the slash, so "~/x" becomes the home folder plus "/x". "~name" is not expanded
    // and is turned down below as not absolute.
    if (path == u"~" || path.startsWith(QStringLiteral("~/")))
        path = QDir::homePath() + path.mid(1);
    if (!QDir::isAbsolutePath(path))
        return {};
    path = QDir::cleanPath(path);
    return path.endsWith(u'/') ? path : path + u'/';
}

QString SystemWords(int error) {
    QString words = QString::fromLocal8Bit(std::strerror(error));
    // Only a capital followed by a small letter is lowered, so words that open with an
    // abbreviation in capitals keep it.
    if (words.size() > 1 && words[0].isUpper() && words[1].isLower())
        words[0] = words[0].toLower();
    return words;
}

}  // namespace reelcast

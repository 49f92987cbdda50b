/*
 * Decides whether a package owns the program folder and, from that, whether the user's files may
 * lie beside the program. IsPackageInstallation gathers the facts from the disk, and
 * PackageOwnsFolder judges by its arguments alone.
 */
#include "core/Installation.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace reelcast {

namespace {

QString WithSlash(QString folder) {
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

}  // namespace

bool PackageOwnsFolder(const QString& resolvedFolder, bool hasMarker) {
    if (hasMarker)
        return true;
    // The slash makes the tests below compare whole folder names: a bare "/usr/local" would pass
    // the first, miss the second and count as a package's.
    const QString folder = WithSlash(resolvedFolder);
    // /usr/local is the administrator's, for what no package brings.
    return folder.startsWith(QLatin1String("/usr/")) &&
           !folder.startsWith(QLatin1String("/usr/local/"));
}

bool IsPackageInstallation(const QString& programFolder) {
    const QString folder = WithSlash(programFolder);
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    // The resolved path is empty when the folder does not exist; the path as given is then judged.
    return PackageOwnsFolder(resolved.isEmpty() ? folder : resolved,
                             QFileInfo::exists(folder + QLatin1String(kInstallationMarker)));
}

bool UserFilesBesideProgram(const QString& programFolder) {
    return !IsPackageInstallation(programFolder) &&
           ::access(QFile::encodeName(programFolder).constData(), W_OK) == 0;
}

QString UserConfigFolder() {
    return WithSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) +
           QStringLiteral("Reelcast/");
}

}  // namespace reelcast

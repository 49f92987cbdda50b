#include "update/UpdateLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <mutex>

#include "core/Installation.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"

namespace reelcast {

QString UpdateLogPath() {
    if (IsPackageInstallation(GetProgramFolder()))
        return {};
    return QFileInfo(GetSettingsFilePath()).absolutePath() + QStringLiteral("/WUPDATE.LOG");
}

void WriteUpdateLog(const QString& path, const QString& text) {
    static std::mutex mutex;
    if (path.isEmpty())
        return;
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")) +
                         u' ' + QString(text).replace(u'\n', u' ');
    const std::lock_guard lock(mutex);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    // The log only tells what happened: a line it cannot take is lost, and the update goes on.
    static_cast<void>(file.write(line.toUtf8() + '\n'));
}

}  // namespace reelcast

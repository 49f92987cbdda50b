/*
 * Builds a snapshot's path from the output file's name and the position in the video.
 */
#include "ui/settingsframe/SnapshotName.h"

#include <QFileInfo>

namespace reelcast {

QString SnapshotTimeText(std::int64_t hundredths) {
    const std::int64_t v = hundredths < 0 ? 0 : hundredths;
    // 366100 hundredths are 3661 seconds and give "_01_01_01"; fractions of a second are dropped.
    const std::int64_t hours = v / 360000;
    const std::int64_t minutes = (v / 100 - hours * 3600) / 60;
    const std::int64_t seconds = (v / 100) % 60;
    return QStringLiteral("_%1_%2_%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

QString SnapshotPath(const QString& folder, const QString& outputFile, std::int64_t hundredths,
                     TSnapshotFormat format) {
    QString name = QFileInfo(outputFile).completeBaseName();
    if (name.isEmpty())
        name = QStringLiteral("Snapshot");
    // No separator is added, so the folder must already end with one.
    return folder + name + SnapshotTimeText(hundredths) +
           (format == TSnapshotFormat::Jpeg ? QStringLiteral(".jpg") : QStringLiteral(".bmp"));
}

}  // namespace reelcast

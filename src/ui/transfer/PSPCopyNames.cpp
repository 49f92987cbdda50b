/*
 * Builds numbered copy names and searches a folder for the first free one; with 10001 and 10002
 * taken, an index of 10001 yields 10003 and becomes 10004.
 */
#include "ui/transfer/PSPCopyNames.h"

#include <QFileInfo>
#include <algorithm>

namespace reelcast {

QString NumberedCopyPath(const QString& folder, const QString& prefix, int number) {
    return folder + prefix + QString::asprintf("%05u", static_cast<unsigned>(number)) +
           QStringLiteral(".mp4");
}

std::optional<QString> NextNumberedCopyPath(const QString& folder, const QString& prefix,
                                            int& index) {
    for (int number = std::max(index, kFirstPSPOutputIndex); number <= kLastPSPOutputIndex;
         ++number) {
        const QString path = NumberedCopyPath(folder, prefix, number);
        // exists() follows links and is false for a dangling one, so links are tested separately
        // to count their names as taken.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
            index = number + 1;
            return path;
        }
    }
    return std::nullopt;
}

}  // namespace reelcast

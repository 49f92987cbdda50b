/*
 * Builds a file dialog's name filter string, one entry per media file group and a last one that
 * matches every file.
 */
#include "ui/tasklist/OpenDialogFilter.h"

#include <QStringList>

#include "core/MediaFileTypes.h"

namespace reelcast {

QString OpenDialogFilter() {
    std::vector<TMediaFileGroup> groups = MediaFileGroups();
    groups.push_back({QStringLiteral("All Files(*.*)"), {}});
    QStringList filters;
    for (const TMediaFileGroup& group : groups) {
        QStringList globs;
        for (const QString& extension : group.Extensions)
            globs.append(QStringLiteral("*.") + extension);
        if (globs.isEmpty())
            globs.append(QStringLiteral("*"));
        // Walks a copy because the loop appends to globs itself: "*.mp4" gains "*.MP4", while "*"
        // has no upper case form and stays single.
        for (const QString& glob : QStringList(globs)) {
            if (glob.toUpper() != glob)
                globs.append(glob.toUpper());
        }
        // Qt reads the patterns from the last parentheses of each entry.
        filters.append(QStringLiteral("%1 (%2)").arg(group.Caption, globs.join(u' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace reelcast

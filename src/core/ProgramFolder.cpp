/*
 * Resolves the program folder: a process-wide override while it is non-empty, otherwise the
 * executable's directory, with a slash added if needed.
 */
#include "core/ProgramFolder.h"

#include <QCoreApplication>

namespace reelcast {

namespace {
QString g_override;
}

QString GetProgramFolder() {
    QString folder = g_override.isEmpty() ? QCoreApplication::applicationDirPath() : g_override;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

void SetProgramFolder(const QString& folder) {
    g_override = folder;
}

}  // namespace reelcast

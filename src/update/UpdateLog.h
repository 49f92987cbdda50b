#pragma once

#include <QString>

namespace reelcast {

// "WUPDATE.LOG" in the folder of the settings file; empty in a package installation, which keeps
// no update log.
QString UpdateLogPath();

// Appends one dated line to the update log at path. Safe from any thread; a log that cannot be
// written is skipped, since logging never stops an update.
void WriteUpdateLog(const QString& path, const QString& text);

}  // namespace reelcast

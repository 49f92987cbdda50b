#pragma once

#include <QByteArray>
#include <QString>

namespace reelcast {

// Gives the file at path exactly these bytes, all at once: they are written to a new file in the
// same folder, synced to the disk and renamed over path, so that a crash leaves the old file or
// the new one, never half of one. A link at path is replaced by the new file, never written
// through, whatever another process does meanwhile: replacing it is safer than refusing it,
// since no check has to come before the rename (a check can be raced; the rename never follows a
// link) and the user's settings are still kept. A regular file keeps its permissions. The errno
// of the step that failed; 0 on success.
[[nodiscard]] int ReplaceFile(const QString& path, const QByteArray& bytes);

}  // namespace reelcast

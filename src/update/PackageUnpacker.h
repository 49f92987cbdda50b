#pragma once

#include <QString>
#include <QStringList>

#include "update/HttpFetch.h"

namespace reelcast {

struct TUnpackResult {
    bool Ok = false;
    QString Error;
    QStringList Files;  // relative paths of the regular files written
};

// Unpacks the gzip-compressed tar archive read from fd, from its current position, into the
// existing folder destination. Only folders and regular files with plain relative paths are
// accepted: an absolute path, a ".." part, a link, a device or an entry given twice refuses the
// whole package. Files keep only their execute permission bits.
TUnpackResult UnpackPackage(int fd, const QString& destination,
                            const TFetchCancelled& cancelled = {});

}  // namespace reelcast

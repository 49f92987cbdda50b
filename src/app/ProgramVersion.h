#pragma once

#include <QString>

namespace reelcast {

// "PROGRAM VERSION (build BUILD)" from the product information of the program folder, the
// version the About box shows; empty, with error set, when that file is missing or unreadable.
QString VersionLine(const QString& program, QString& error);

}  // namespace reelcast

#pragma once

#include <QString>

namespace reelcast {

// Whether the file at path can be loaded into this program without harm: a readable ELF shared
// object of this program's machine, whose loadable parts all lie inside the file (a cut-off
// library would fault when its missing pages are touched). Empty when it can; otherwise what is
// wrong with it, in words for the user.
QString CheckSharedObject(const QString& path);

}  // namespace reelcast

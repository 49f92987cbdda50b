#pragma once

#include <QString>

namespace reelcast {

// What the open dialog of Add Files and Merge Files offers, as a Qt name filter list: the groups
// of the media file table, then every file. Each group's patterns are offered in upper case too,
// as file names here are case-sensitive.
QString OpenDialogFilter();

}  // namespace reelcast

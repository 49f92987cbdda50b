#pragma once

#include <QString>

namespace reelcast {

// The file types the open dialog of Add Files and Merge Files offers, as a Qt name filter list;
// each type's patterns are offered in upper case too, as file names here are case-sensitive.
QString OpenDialogFilter();

}  // namespace reelcast

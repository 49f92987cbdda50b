#pragma once

#include <QString>

namespace reelcast {

// The folder of the running program, ending in "/". The data files are read relative to it.
QString GetProgramFolder();
// Points the program at another folder (tests lay out a program folder of their own).
void SetProgramFolder(const QString& folder);

}  // namespace reelcast

#pragma once

#include <QString>

namespace reelcast {

// A message to the user: the program's name as caption, the information icon.
void ShowInformation(const QString& text);

// Opens a file, folder or address the way the desktop opens it; says so when nothing could.
void OpenThroughDesktop(const QString& pathOrUrl);

}  // namespace reelcast

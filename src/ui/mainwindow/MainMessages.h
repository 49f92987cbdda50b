#pragma once

#include <QString>

namespace reelcast {

// A message of the main window: the program's name as caption, the information icon.
void ShowInformation(const QString& text);

}  // namespace reelcast

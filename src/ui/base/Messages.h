#pragma once

#include <QString>

namespace reelcast {

// A message to the user: the program's name as caption, the information icon.
void ShowInformation(const QString& text);

}  // namespace reelcast

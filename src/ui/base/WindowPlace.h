#pragma once

// Where a window was and how large, kept in the settings file under its name, and given back on
// a screen where it fits (a screen since unplugged or made smaller moves it onto one there is).
#include <QString>

class QWidget;

namespace reelcast {

// False, changing nothing, when the settings keep no place for the window or one that does not
// read.
bool RestoreWindowPlace(QWidget& window, const QString& name);
// False when the settings file could not be written.
[[nodiscard]] bool SaveWindowPlace(const QWidget& window, const QString& name);

}  // namespace reelcast

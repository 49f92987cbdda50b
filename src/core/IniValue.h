#pragma once

#include <QString>

namespace reelcast {

// How one value stands in an INI file. A value that reads back as itself when written plainly is
// written so, as it always was; any other (a line break, spaces at either end, a value in quotes
// of its own) is written in double quotes, inside which "\\", "\n" and "\r" stand for a
// backslash, a line feed and a carriage return. Every other backslash inside quotes is itself, so
// quoted values of older files ("C:\Videos") read as they did.
QString EncodeIniValue(const QString& value);
// The value of the text after "=" on its line.
QString DecodeIniValue(const QString& text);

}  // namespace reelcast

#pragma once

#include <QString>

namespace reelcast {

// "hh:mm:ss" of the whole seconds of a time; what is not a time from 0 on reads as 0.
QString TimeText(double seconds);

// Seconds of a typed "h:m:s" whose three parts are whole numbers from 0 on; -1 for any other
// text (a missing colon, a part that is not a number, a sign).
double ParsePointText(const QString& text);

// Hundredths of a second, as the position bars count; 0 for what is not a time from 0 on.
int Hundredths(double seconds);

}  // namespace reelcast

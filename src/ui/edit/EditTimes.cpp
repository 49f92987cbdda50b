/*
 * Converts seconds to and from the texts and bar positions of the edit window. Values that are
 * negative or not finite become 0, and text that is no time gives -1.
 */
#include "ui/edit/EditTimes.h"

#include <QStringList>
#include <cmath>
#include <cstdint>
#include <limits>

#include "backends/TimeText.h"
#include "profiles/TimeUtils.h"

namespace reelcast {

QString TimeText(double seconds) {
    constexpr double kMost = std::numeric_limits<std::uint32_t>::max();
    // Limited before the cast, which is undefined outside the 32-bit range; fractions are cut, so
    // 59.9 gives 59.
    const double whole = std::isfinite(seconds) && seconds > 0 ? std::min(seconds, kMost) : 0;
    return SecondsToText(static_cast<std::uint32_t>(whole));
}

double ParsePointText(const QString& text) {
    // The forms of the command line first: "10:00", "90.5", "0:00:01.5".
    if (const std::optional<double> seconds = ParseTimeText(text))
        return *seconds;
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() != 3)
        return -1;
    for (const QString& part : parts) {
        const QString digits = part.trimmed();
        // At most nine digits, so a part stays within 32 bits.
        if (digits.isEmpty() || digits.size() > 9)
            return -1;
        for (QChar c : digits)
            if (!c.isDigit() || c.unicode() > 127)
                return -1;
    }
    return TextToSeconds(parts[0].trimmed() + u':' + parts[1].trimmed() + u':' +
                         parts[2].trimmed());
}

int Hundredths(double seconds) {
    const double v = seconds * 100;
    return std::isfinite(v) && v > 0 ? static_cast<int>(std::min(v, 2147483647.0)) : 0;
}

}  // namespace reelcast

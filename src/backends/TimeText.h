#pragma once

#include <QString>
#include <optional>

namespace reelcast {

// A time as the user writes it, [[HH:]MM:]SS[.fraction] or plain seconds with a fraction, read by
// FFmpeg's own time parser; nothing for any other text or a negative time.
std::optional<double> ParseTimeText(const QString& text);

}  // namespace reelcast

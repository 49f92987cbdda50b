#pragma once

#include <QString>
#include <cstdint>

namespace reelcast {

class TProfile;

// "hh:mm:ss"; hours are not limited.
QString SecondsToText(std::uint32_t seconds);
// Seconds of "h:m:s", or -1 when the text is not of that form.
double TextToSeconds(const QString& text);
// Kilobytes that length seconds of the profile's "b" + "ab" kbit/s take. A rate that is not a
// number counts as 0.
std::int32_t EstimateSize(const TProfile& profile, double length);
// A frame size given by name ("vga", "hd720") or as width, one separator, height; both rounded
// down to multiples of 4. False, storing nothing, when either is not positive.
[[nodiscard]] bool ParseFrameSize(const QString& text, std::int32_t& width, std::int32_t& height);

}  // namespace reelcast

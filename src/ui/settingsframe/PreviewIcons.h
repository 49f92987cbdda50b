#pragma once

#include <QColor>
#include <QIcon>

namespace reelcast {

// The mute button's picture: a speaker with sound waves, or crossed out when muted, drawn in the
// given colour at 1x and 2x.
QIcon SpeakerIcon(bool muted, const QColor& color);

}  // namespace reelcast

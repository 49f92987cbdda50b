#pragma once

#include <QString>
#include <QStringList>

namespace reelcast {

// The captions of the decoder modes; a caption's position is the mode's code.
const QStringList& DecoderModeCaptions();
// Empty for a code that is no mode.
QString DecoderModeCaption(int mode);

}  // namespace reelcast

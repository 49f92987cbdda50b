/*
 * Builds the decoder mode captions once, on the first call, and looks up single captions with a
 * range check.
 */
#include "ui/dialogs/DecoderModeCaptions.h"

#include "backends/DecoderModeMap.h"

namespace reelcast {

const QStringList& DecoderModeCaptions() {
    static const QStringList captions = [] {
        QStringList c(4);
        // Each caption is placed by its mode's value, so the four values must lie within 0 to 3.
        c[BuiltInThenDirectShow] = QStringLiteral("Built-in Decoder -> DirectShow Decoder");
        c[DirectShowThenBuiltIn] = QStringLiteral("DirectShow Decoder -> Built-in Decoder");
        c[BuiltInOnly] = QStringLiteral("Built-in Decoder Only");
        c[DirectShowOnly] = QStringLiteral("DirectShow Decoder Only");
        return c;
    }();
    return captions;
}

QString DecoderModeCaption(int mode) {
    return mode >= 0 && mode < DecoderModeCaptions().size() ? DecoderModeCaptions()[mode]
                                                            : QString();
}

}  // namespace reelcast

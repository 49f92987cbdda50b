#pragma once

#include <QStringList>

namespace reelcast {

class WM9EncoderDllWarper;
class RealEncoderDllWarper;

// The codecs a Windows Media plug-in offers: names and, at the same positions, identifiers in
// their braced upper-case text form.
struct TWmvCodecs {
    QStringList Names;
    QStringList Guids;
    // The position of the codec with that identifier text; -1 when none has it.
    int IndexOfGuid(const QString& guid) const { return guid.isEmpty() ? -1 : Guids.indexOf(guid); }
};

// The plug-ins' lists, read afresh on every call; a plug-in that is missing gives empty lists.
TWmvCodecs WmvAudioCodecs(WM9EncoderDllWarper& wmv);
TWmvCodecs WmvVideoCodecs(WM9EncoderDllWarper& wmv);
QStringList WmvAudioFormats(WM9EncoderDllWarper& wmv, int codec);
QStringList WmvSystemProfiles(WM9EncoderDllWarper& wmv);
QStringList WmvLanguages(WM9EncoderDllWarper& wmv);
QStringList RealAudioCodecNames(RealEncoderDllWarper& real);
QStringList RealAudiences(RealEncoderDllWarper& real);

// A whole decimal number that a stored value names, or -1 when it is none.
int StoredPosition(const QString& value);

}  // namespace reelcast

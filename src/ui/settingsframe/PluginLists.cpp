/*
 * Copies the lists that the encoder plug-ins report into string lists. Each list function asks the
 * plug-in for a count and gives ReadList a lambda that fetches one entry by position.
 */
#include "ui/settingsframe/PluginLists.h"

#include <algorithm>

#include "backends/RealEncoderDllWarper.h"
#include "backends/WM9EncoderDllWarper.h"

namespace reelcast {

namespace {

// More than any plug-in offers: a count beyond it is not believed.
constexpr int kMostEntries = 1000;

// Fetches the entries in order, so a position in the result is also the plug-in's own index. A
// count of -1 gives an empty list, one of 5000 gives 1000 entries.
template <typename Name>
QStringList ReadList(int count, Name name) {
    QStringList list;
    for (int i = 0; i < std::clamp(count, 0, kMostEntries); ++i)
        list << name(i);
    return list;
}

}  // namespace

// One count serves both lists, which keeps a name and its identifier at the same position.
TWmvCodecs WmvAudioCodecs(WM9EncoderDllWarper& wmv) {
    const int count = wmv.GetAudioCodecCount();
    return {ReadList(count, [&](int i) { return wmv.GetAudioCodecName(i); }),
            ReadList(count, [&](int i) { return wmv.GetAudioCodecGUID(i); })};
}

TWmvCodecs WmvVideoCodecs(WM9EncoderDllWarper& wmv) {
    const int count = wmv.GetVideoCodecCount();
    return {ReadList(count, [&](int i) { return wmv.GetVideoCodecName(i); }),
            ReadList(count, [&](int i) { return wmv.GetVideoCodecGUID(i); })};
}

QStringList WmvAudioFormats(WM9EncoderDllWarper& wmv, int codec) {
    // A failed IndexOfGuid gives -1, which may be passed here as it is.
    if (codec < 0)
        return {};
    return ReadList(wmv.GetAudioFormatCount(codec),
                    [&](int i) { return wmv.GetAudioFormat(codec, i); });
}

QStringList WmvSystemProfiles(WM9EncoderDllWarper& wmv) {
    return ReadList(wmv.GetUseSystemProfileCount(),
                    [&](int i) { return wmv.GetUseSystemProfileName(i); });
}

QStringList WmvLanguages(WM9EncoderDllWarper& wmv) {
    return ReadList(wmv.GetLanguageCount(), [&](int i) { return wmv.GetLanguageName(i); });
}

QStringList RealAudioCodecNames(RealEncoderDllWarper& real) {
    return ReadList(real.GetAudioCodecCount(), [&](int i) { return real.GetAudioCodecName(i); });
}

QStringList RealAudiences(RealEncoderDllWarper& real) {
    return ReadList(real.GetAvailableAudiencesCount(),
                    [&](int i) { return real.GetAvailableAudiencesName(i); });
}

// Spaces around the number are accepted: " 3 " gives 3, while "-2" and "3.5" give -1. Position 0
// is valid, so test the result with >= 0.
int StoredPosition(const QString& value) {
    bool ok = false;
    const int position = value.trimmed().toInt(&ok, 10);
    return ok && position >= 0 ? position : -1;
}

}  // namespace reelcast

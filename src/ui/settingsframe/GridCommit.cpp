/*
 * Turns what a grid row shows into what its parameter item stores. CommitRow picks a lookup by the
 * profile's type and by whether the matching plug-in was fully found, and the lookups return
 * either a string to store or nothing. Only CommitRow writes to the item, so a failed lookup
 * cannot leave it half changed.
 */
#include "ui/settingsframe/GridCommit.h"

#include <optional>

#include "backends/RealEncoderDllWarper.h"
#include "backends/WM9EncoderDllWarper.h"
#include "profiles/Profile.h"
#include "ui/settingsframe/PluginLists.h"
#include "ui/settingsframe/SettingsGrid.h"

namespace reelcast {

namespace {

// Looks the shown text up among the item's candidates; the first match wins. A candidate with text
// "High" and value "2" stores "2", one with an empty value stores "High", and typed text that
// matches none is stored as it stands.
QString GenericValue(const TGridRow& row) {
    const QString text = row.Text();
    if (row.Editor != TGridEditor::DropDown || !row.Item)
        return text;
    // The shorter of the two lists sets the limit, so Candidate(i) stays within its count.
    const int count = std::min(static_cast<int>(row.Entries.size()), row.Item->CandidateCount());
    for (int i = 0; i < count; ++i) {
        const TCandidatesItem* candidate = row.Item->Candidate(i);
        if (candidate->Text == text)
            return candidate->Value.isEmpty() ? text : candidate->Value;
    }
    return text;
}

// Turns the -1 of a failed search into "leave unchanged", so that "-1" is never stored as a
// position.
std::optional<QString> Position(int index) {
    return index < 0 ? std::nullopt : std::optional<QString>(QString::number(index));
}

// The value a Windows Media row gets; nullopt leaves the item unchanged.
std::optional<QString> WmvValue(const TGridRow& row, WM9EncoderDllWarper& wmv) {
    const QString text = row.Text();
    if (row.Name == u"acodec") {
        // The place in the name list doubles as the plug-in's codec index, so both must keep the
        // same order.
        const int index = WmvAudioCodecs(wmv).Names.indexOf(text);
        return index < 0 ? std::nullopt : std::optional<QString>(wmv.GetAudioCodecGUID(index));
    }
    if (row.Name == u"vcodec") {
        const int index = WmvVideoCodecs(wmv).Names.indexOf(text);
        return index < 0 ? std::nullopt : std::optional<QString>(wmv.GetVideoCodecGUID(index));
    }
    if (row.Name == u"aformat" || row.Name == u"lang")
        return Position(row.EntryIndex());
    if (row.Name == u"profilename")
        return text;
    return GenericValue(row);
}

std::optional<QString> RealValue(const TGridRow& row, RealEncoderDllWarper& real) {
    if (row.Name == u"acodec")
        return Position(RealAudioCodecNames(real).indexOf(row.Text()));
    if (row.Name == u"vcodec" || row.Name == u"preset")
        return Position(row.EntryIndex());
    return GenericValue(row);
}

}  // namespace

void CommitRow(const TGridRow& row, const TProfile& profile, const TGridPlugins& plugins) {
    if (!row.Item)
        return;
    // An emptied row clears the item before any lookup, which would otherwise find nothing and
    // keep the old value.
    if (row.IsEmpty()) {
        row.Item->Value.clear();
        return;
    }
    std::optional<QString> value;
    if (profile.ProfileType == TProfileType::WMV && plugins.Wmv && plugins.Wmv->AllFound())
        value = WmvValue(row, *plugins.Wmv);
    else if (profile.ProfileType == TProfileType::Real && plugins.Real && plugins.Real->AllFound())
        value = RealValue(row, *plugins.Real);
    else
        value = GenericValue(row);
    if (value)
        row.Item->Value = *value;
}

}  // namespace reelcast

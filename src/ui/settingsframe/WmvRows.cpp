/*
 * Fills the rows of a Windows Media profile from the plug-in's lists and keeps dependent rows in
 * step with the rows that steer them. ApplyWmvRows handles each row that exists, applies its
 * effect once and then adds the same function as a change handler. Values set in code run no
 * handlers, so code that changes a steering row must call the dependent function itself. The
 * handlers hold references to the grid and the plug-in, so both must outlive the rows.
 */
#include "ui/settingsframe/WmvRows.h"

#include "backends/WM9EncoderDllWarper.h"
#include "profiles/Profile.h"
#include "ui/settingsframe/PluginLists.h"
#include "ui/settingsframe/SettingsGrid.h"

namespace reelcast {

namespace {

const QStringList kVbrDependents = {"maxbuf", "maxb", "vbrquality"};

QString FirstEntry(const TGridRow& row) {
    return row.Entries.isEmpty() ? QString() : row.Entries.first();
}

// A codec row becomes the plug-in's list, showing the codec the item names.
void ShowCodecList(TSettingsGrid& grid, TGridRow* row, const TWmvCodecs& codecs) {
    const QString remembered = row->Item ? row->Item->Value : QString();
    grid.SetRowEntries(row, codecs.Names, true);
    const int index = codecs.IndexOfGuid(remembered);
    // A GUID the plug-in lists is shown by name, an unlisted one as stored, and an empty one as a
    // blank row.
    if (index >= 0)
        grid.SetRowValue(row, codecs.Names[index]);
    else if (!remembered.isEmpty())
        grid.SetRowValue(row, remembered);
    else
        grid.SetRowValue(row, QVariant());
}

// Settings that only mean something when the VBR mode is not the first (constant bitrate).
void ApplyVbrMode(TSettingsGrid& grid) {
    const TGridRow* mode = grid.Row(QStringLiteral("vbrmode"));
    if (!mode)
        return;
    // A disabled mode row counts as constant bitrate, so the dependents stay off for a codec
    // without VBR.
    const bool quality = mode->Enabled && mode->Text() != FirstEntry(*mode);
    for (const QString& key : kVbrDependents)
        grid.SetRowEnabled(grid.Row(key), quality);
}

void ApplyVbrAbility(TSettingsGrid& grid, WM9EncoderDllWarper& wmv) {
    const TGridRow* codec = grid.Row(QStringLiteral("vcodec"));
    const bool vbr = codec && wmv.GetVideoIsVBR(codec->EntryIndex());
    TGridRow* mode = grid.Row(QStringLiteral("vbrmode"));
    // A codec without VBR puts the mode back to its first entry, so no VBR choice remains in the
    // disabled row.
    if (!vbr && mode)
        grid.SetRowValue(mode, FirstEntry(*mode));
    grid.SetRowEnabled(mode, vbr);
    for (const QString& key : kVbrDependents)
        grid.SetRowEnabled(grid.Row(key), vbr);
    // The loop has just enabled all dependents, so the mode must be applied afterwards to switch
    // them off again for constant bitrate.
    if (vbr)
        ApplyVbrMode(grid);
}

void ApplySystemProfile(TSettingsGrid& grid) {
    const TGridRow* use = grid.Row(QStringLiteral("usesystemprofile"));
    if (!use)
        return;
    const bool system = use->Flag();
    for (TGridRow* row : grid.ParameterRows()) {
        if (row == use)
            continue;
        // With the switch on, only "profilename" and the switch itself remain visible; with it
        // off, "profilename" is the one hidden. The bands are updated afterwards, so a band with
        // no visible row disappears too.
        grid.SetRowVisible(row, row->Name == u"profilename" ? system : !system);
    }
    grid.UpdateBands();
}

}  // namespace

void RebuildWmvAudioFormats(TSettingsGrid& grid, WM9EncoderDllWarper& wmv) {
    TGridRow* format = grid.Row(QStringLiteral("aformat"));
    const TGridRow* codecRow = grid.Row(QStringLiteral("acodec"));
    if (!format || !codecRow)
        return;
    const int codec = codecRow->EntryIndex();
    const TWmvCodecs codecs = WmvAudioCodecs(wmv);
    int remembered = -1;
    // A stored format is only a position in its own codec's list, so position 3 would name an
    // unrelated format under another codec.
    if (codec >= 0 && codecRow->Item && format->Item &&
        codecRow->Item->Value == codecs.Guids.value(codec))
        remembered = StoredPosition(format->Item->Value);
    const QStringList formats = WmvAudioFormats(wmv, codec);
    grid.SetRowEntries(format, formats, true);
    if (remembered >= 0 && remembered < formats.size())
        grid.SetRowValue(format, formats[remembered]);
    else
        grid.SetRowValue(format, formats.isEmpty() ? QVariant() : QVariant(formats.first()));
}

void ApplyWmvRows(TSettingsGrid& grid, WM9EncoderDllWarper& wmv) {
    if (TGridRow* row = grid.Row(QStringLiteral("acodec"))) {
        ShowCodecList(grid, row, WmvAudioCodecs(wmv));
        RebuildWmvAudioFormats(grid, wmv);
        row->OnChange.push_back([&grid, &wmv] { RebuildWmvAudioFormats(grid, wmv); });
    }
    if (TGridRow* row = grid.Row(QStringLiteral("vcodec"))) {
        ShowCodecList(grid, row, WmvVideoCodecs(wmv));
        ApplyVbrAbility(grid, wmv);
        row->OnChange.push_back([&grid, &wmv] { ApplyVbrAbility(grid, wmv); });
    }
    if (TGridRow* row = grid.Row(QStringLiteral("profilename"))) {
        const QString value = row->Item ? row->Item->Value : QString();
        const QStringList names = WmvSystemProfiles(wmv);
        grid.SetRowEntries(row, names, true);
        grid.SetRowValue(row, !value.isEmpty()   ? QVariant(value)
                              : !names.isEmpty() ? QVariant(names.first())
                                                 : QVariant());
    }
    if (TGridRow* row = grid.Row(QStringLiteral("usesystemprofile"))) {
        ApplySystemProfile(grid);
        row->OnChange.push_back([&grid] { ApplySystemProfile(grid); });
    }
    if (TGridRow* row = grid.Row(QStringLiteral("lang"))) {
        const int position = row->Item ? StoredPosition(row->Item->Value) : -1;
        const QStringList names = WmvLanguages(wmv);
        grid.SetRowEntries(row, names, true);
        // The language is stored as a position; one outside the list leaves the row blank.
        grid.SetRowValue(
            row, position >= 0 && position < names.size() ? QVariant(names[position]) : QVariant());
    }
    if (TGridRow* row = grid.Row(QStringLiteral("vbrmode"))) {
        // The entries stay the same; setting them again makes the row pick-only.
        if (row->Editor == TGridEditor::DropDown)
            grid.SetRowEntries(row, row->Entries, true);
        // This runs after the "vcodec" block, which may have disabled the mode row that
        // ApplyVbrMode checks.
        ApplyVbrMode(grid);
        row->OnChange.push_back([&grid] { ApplyVbrMode(grid); });
    }
}

}  // namespace reelcast

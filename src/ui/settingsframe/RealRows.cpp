/*
 * Fits the RealMedia rows of the grid to one another and to the plug-in's lists. ApplyRealRows
 * fills the lists, sets the first state and hangs the same rules on the rows' OnChange, so that
 * later edits run them again. It is meant for freshly built rows, since another call on the same
 * rows would append the callbacks a second time. The callbacks hold references to the grid and the
 * plug-in wrapper, so both must outlive the rows.
 */
#include "ui/settingsframe/RealRows.h"

#include "backends/RealEncoderDllWarper.h"
#include "profiles/Profile.h"
#include "ui/settingsframe/PluginLists.h"
#include "ui/settingsframe/SettingsGrid.h"

namespace reelcast {

namespace {

// Sets a row to "No": 0 for a yes/no or number row, the entry whose value is 0 for a list.
void SetNo(TSettingsGrid& grid, TGridRow* row) {
    if (row->Editor != TGridEditor::DropDown && row->Editor != TGridEditor::Text) {
        grid.SetRowValue(row, 0);
        return;
    }
    // An empty value would read as 0 as well, so it is ruled out and cannot pass for "No".
    if (row->Item)
        for (int i = 0; i < row->Item->CandidateCount(); ++i)
            if (TextToNumber(row->Item->Candidate(i)->Value) == 0 &&
                !row->Item->Candidate(i)->Value.isEmpty()) {
                grid.SetRowValue(row, row->Item->Candidate(i)->Text);
                return;
            }
    grid.SetRowValue(row, QStringLiteral("No"));
}

// Whether a mode row shows anything but its first mode; a row without a list by its number.
bool PastFirstMode(const TGridRow& row) {
    // An empty list counts as past the first mode, and so does a text that differs from the first
    // entry.
    if (row.Editor == TGridEditor::DropDown)
        return row.Entries.isEmpty() || row.Text() != row.Entries.first();
    return row.Flag();
}

void ApplyVideoRules(TSettingsGrid& grid) {
    const TGridRow* usePreset = grid.Row(QStringLiteral("usepreset"));
    const bool preset = usePreset && usePreset->Flag();
    // With a preset in use, "s" and "preset" are shown and the other rows hidden; without one,
    // "preset" is the row that is hidden. The switch itself is left alone so that it can be turned
    // back.
    for (TGridRow* row : grid.ParameterRows()) {
        if (row == usePreset)
            continue;
        grid.SetRowVisible(row, row->Name == u"s"        ? true
                                : row->Name == u"preset" ? preset
                                                         : !preset);
    }
    grid.UpdateBands();
    // The rate rows are hidden now, so their state can wait: turning "usepreset" off runs this
    // function again.
    if (preset)
        return;
    const TGridRow* codec = grid.Row(QStringLiteral("vcodec"));
    // The first codec in the list forces VBR off: position 0 sets "vbr" to no, and the rate and
    // mode rows below are disabled. A missing row or an unlisted text gives -1, which forces
    // nothing.
    const int c = codec ? codec->EntryIndex() : -1;
    bool vbr = c != 0;
    if (TGridRow* row = grid.Row(QStringLiteral("vbr"))) {
        if (c == 0)
            SetNo(grid, row);
        vbr = row->Flag();
    }
    grid.SetRowEnabled(grid.Row(QStringLiteral("realmaxrate")), vbr);
    if (TGridRow* mode = grid.Row(QStringLiteral("vbrmode"))) {
        grid.SetRowEnabled(mode, vbr);
        // Average rate and quality exclude each other: with VBR on, the first mode enables the
        // rate and a later one the quality. With VBR off both are disabled.
        const bool quality = PastFirstMode(*mode);
        grid.SetRowEnabled(grid.Row(QStringLiteral("realavgrate")), vbr && !quality);
        grid.SetRowEnabled(grid.Row(QStringLiteral("quality")), vbr && quality);
    }
}

}  // namespace

void RebuildRealAudioCodecs(TSettingsGrid& grid, RealEncoderDllWarper& real) {
    TGridRow* codec = grid.Row(QStringLiteral("acodec"));
    const TGridRow* mode = grid.Row(QStringLiteral("amode"));
    if (!codec || !mode)
        return;
    const bool music = !mode->Entries.isEmpty() && mode->Text() == mode->Entries.first();
    const QString kind = music ? QStringLiteral("(music)") : QStringLiteral("(voice)");
    const QStringList all = RealAudioCodecNames(real);
    QStringList names;
    for (const QString& name : all)
        if (name.contains(kind))
            names << name;
    grid.SetRowEntries(codec, names, true);
    // The stored number counts in the plug-in's full list, not in the filtered one, so it is
    // turned into a name first. With "A (voice)", "B (music)", "C (music)" and a stored 2, music
    // mode picks C, while voice mode does not offer C and falls back to A.
    const int stored = codec->Item ? StoredPosition(codec->Item->Value) : -1;
    const QString wanted = stored >= 0 && stored < all.size() ? all[stored] : QString();
    if (!wanted.isEmpty() && names.contains(wanted))
        grid.SetRowValue(codec, wanted);
    else
        grid.SetRowValue(codec, names.isEmpty() ? QVariant() : QVariant(names.first()));
}

void ApplyRealRows(TSettingsGrid& grid, RealEncoderDllWarper& real) {
    bool applied = false;
    for (const char* key : {"vcodec", "vbr", "vbrmode", "usepreset"}) {
        TGridRow* row = grid.Row(QString::fromLatin1(key));
        if (!row)
            continue;
        if ((row->Name == u"vcodec" || row->Name == u"vbrmode") &&
            row->Editor == TGridEditor::DropDown)
            grid.SetRowEntries(row, row->Entries, true);
        row->OnChange.push_back([&grid] { ApplyVideoRules(grid); });
        // The first of these rows that exists applies the rules once for the starting state; the
        // others just add their callback.
        if (!applied)
            ApplyVideoRules(grid);
        applied = true;
    }
    if (TGridRow* row = grid.Row(QStringLiteral("preset"))) {
        // With four audiences a stored 3 picks the last one, while 4 or unreadable text falls back
        // to the first. An empty list leaves the row without a value.
        const int position = row->Item ? StoredPosition(row->Item->Value) : -1;
        const QStringList names = RealAudiences(real);
        grid.SetRowEntries(row, names, true);
        grid.SetRowValue(row, position >= 0 && position < names.size() ? QVariant(names[position])
                              : names.isEmpty()                        ? QVariant()
                                                                       : QVariant(names.first()));
    }
    if (TGridRow* row = grid.Row(QStringLiteral("amode"))) {
        if (row->Editor == TGridEditor::DropDown)
            grid.SetRowEntries(row, row->Entries, true);
        RebuildRealAudioCodecs(grid, real);
        row->OnChange.push_back([&grid, &real] { RebuildRealAudioCodecs(grid, real); });
    }
}

}  // namespace reelcast

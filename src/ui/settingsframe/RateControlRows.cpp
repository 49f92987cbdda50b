/*
 * Turns the rate control row's shown text into a choice and lets at most one of the two dependent
 * rows be seen.
 */
#include "ui/settingsframe/RateControlRows.h"

#include "ui/settingsframe/GridRow.h"
#include "ui/settingsframe/SettingsGrid.h"

namespace reelcast {

TRateControl ShownRateControl(const TSettingsGrid& grid) {
    const TGridRow* row = grid.Row(QStringLiteral("ratecontrol"));
    if (!row || !row->Item)
        return TRateControl::AverageBitrate;
    const int entry = row->EntryIndex();
    // The text's position among the entries finds the candidate whose value counts; a text that is
    // no entry (-1) is compared as it stands.
    const TCandidatesItem* chosen = entry >= 0 ? row->Item->Candidate(entry) : nullptr;
    const QString value = chosen ? chosen->Value : row->Text();
    return value == u"cq" ? TRateControl::ConstantQuality : TRateControl::AverageBitrate;
}

void ApplyRateControlRows(TSettingsGrid& grid) {
    TGridRow* bitrate = grid.Row(QStringLiteral("b"));
    TGridRow* quality = grid.Row(QStringLiteral("crf"));
    if (!bitrate || !quality || !grid.Row(QStringLiteral("ratecontrol")))
        return;
    const bool constantQuality = ShownRateControl(grid) == TRateControl::ConstantQuality;
    // A row whose item is itself hidden stays hidden even when its way is chosen.
    grid.SetRowVisible(bitrate, !constantQuality && bitrate->Item && bitrate->Item->Visible);
    grid.SetRowVisible(quality, constantQuality && quality->Item && quality->Item->Visible);
}

}  // namespace reelcast

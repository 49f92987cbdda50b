// The simple controls and the grid's rows, both ways: the simple controls only ever write rows
// and commit the grid; changes of "b", "crf", "ab", "s" and "ac" in the grid move the simple
// controls, and "ratecontrol" says which of "b" and "crf" the video steps follow.
#include <QButtonGroup>
#include <QComboBox>
#include <QSignalBlocker>

#include "backends/RealEncoderDllWarper.h"
#include "backends/WM9EncoderDllWarper.h"
#include "profiles/Profile.h"
#include "ui/settingsframe/PluginLists.h"
#include "ui/settingsframe/QualityButton.h"
#include "ui/settingsframe/RateControlRows.h"
#include "ui/settingsframe/RealRows.h"
#include "ui/settingsframe/SettingsFrame.h"
#include "ui/settingsframe/SettingsGrid.h"
#include "ui/settingsframe/WmvRows.h"

namespace reelcast {

namespace {

// A quality value into a row: a number for a spin editor, the text itself otherwise.
QVariant RowValueOf(const TGridRow& row, const QString& value) {
    if (row.Editor == TGridEditor::Integer || row.Editor == TGridEditor::Decimal)
        return TextToNumber(value);
    return value;
}

// A quality value goes into a list only at a step the list has room for; a row without a list
// takes any step.
bool TakesStep(const TGridRow& row, int step) {
    // With three entries in a drop-down, steps 0 to 2 are taken, while steps 3 and 4 leave the
    // row's value as it was.
    return row.Editor != TGridEditor::DropDown || step < row.Entries.size();
}

}  // namespace

void TSettingsFrame::cbFrameSizeChange() {
    TSettingsGrid& grid = *CustomSettingsGrid;
    TGridRow* row = grid.Row(QStringLiteral("s"));
    if (!row)
        return;
    if (row->Item && row->Item->AllowEdit &&
        cbFrameSize->currentIndex() == cbFrameSize->count() - 1) {
        rbCustomModeClick();
        grid.FocusRow(row);
    } else {
        grid.SetRowValue(row, cbFrameSize->currentText());
        grid.FocusRow(nullptr);
    }
    CommitEdit();
}

void TSettingsFrame::cbChannelsChange() {
    TSettingsGrid& grid = *CustomSettingsGrid;
    TGridRow* row = grid.Row(QStringLiteral("ac"));
    if (!row)
        return;
    grid.SetRowValue(row, cbChannels->currentText());
    grid.FocusRow(nullptr);
    CommitEdit();
}

void TSettingsFrame::VideoQualityClick() {
    if (!Profile_)
        return;
    TSettingsGrid& grid = *CustomSettingsGrid;
    const int i = std::max(VQ.Pressed(), 0);
    if (TGridRow* row = grid.Row(QStringLiteral("b")); row && TakesStep(*row, i))
        grid.SetRowValue(row, RowValueOf(*row, Profile_->VideoQualityValues[i]));
    // The quality number keeps step with the bit rate, which then estimates the size.
    if (TGridRow* row = grid.Row(QStringLiteral("crf"));
        row && !Profile_->VideoQualityCQValues[i].isEmpty() && TakesStep(*row, i))
        grid.SetRowValue(row, RowValueOf(*row, Profile_->VideoQualityCQValues[i]));
    grid.FocusRow(nullptr);
    CommitEdit();
}

void TSettingsFrame::AudioQualityClick() {
    if (!Profile_)
        return;
    TSettingsGrid& grid = *CustomSettingsGrid;
    const int i = std::max(AQ.Pressed(), 0);
    const QString value = Profile_->AudioQualityValues[i];
    switch (Profile_->ProfileType) {
        case TProfileType::AVCodec:
            if (TGridRow* row = grid.Row(QStringLiteral("ab")); row && TakesStep(*row, i))
                grid.SetRowValue(row, RowValueOf(*row, value));
            grid.FocusRow(nullptr);
            break;
        case TProfileType::WMV: {
            TGridRow* format = grid.Row(QStringLiteral("aformat"));
            TGridRow* codec = grid.Row(QStringLiteral("acodec"));
            if (!format || !codec || !codec->Item)
                break;
            const QString stored = codec->Item->Value;
            const TWmvCodecs codecs = WmvAudioCodecs(*WMVEncoder);
            const int index = codecs.IndexOfGuid(stored);
            const int position = StoredPosition(value);
            const QString description = index >= 0 && position >= 0
                                            ? WMVEncoder->GetAudioFormat(index, position)
                                            : QString();
            if (!stored.isEmpty())
                grid.SetRowValue(codec, index >= 0 ? codecs.Names[index] : stored);
            grid.FocusRow(nullptr);
            RebuildWmvAudioFormats(grid, *WMVEncoder);
            if (!description.isEmpty())
                grid.SetRowValue(format, description);
            break;
        }
        case TProfileType::Real: {
            TGridRow* codec = grid.Row(QStringLiteral("acodec"));
            TGridRow* mode = grid.Row(QStringLiteral("amode"));
            if (!codec || !mode || !mode->Item)
                break;
            const int modeIndex = StoredPosition(mode->Item->Value);
            if (modeIndex >= 0 && modeIndex < mode->Entries.size())
                grid.SetRowValue(mode, mode->Entries[modeIndex]);
            grid.FocusRow(nullptr);
            RebuildRealAudioCodecs(grid, *RealEncoder);
            // The step names a codec of the plug-in, not a place in the shorter music or voice
            // list: the top step must work when that list has fewer than five entries.
            const int position = StoredPosition(value);
            if (position >= 0) {
                const QString name = RealEncoder->GetAudioCodecName(position);
                if (!name.isEmpty())
                    grid.SetRowValue(codec, name);
            }
            break;
        }
    }
    CommitEdit();
}

// The sum is held within 0 to 4, so one step up from 4 stays at 4. The click handler runs even
// when the step did not change, which writes the row and commits the grid again.
void TSettingsFrame::StepQuality(TQualityRow& row, int delta, bool video) {
    const int step = std::clamp(row.Pressed() + delta, 0, 4);
    row.Steps[step]->setChecked(true);
    if (video)
        VideoQualityClick();
    else
        AudioQualityClick();
}

void TSettingsFrame::SyncFromGrid(const QString& key) {
    if (!Profile_)
        return;
    const bool constantQuality =
        ShownRateControl(*CustomSettingsGrid) == TRateControl::ConstantQuality &&
        !Profile_->VideoQualityCQValues[0].isEmpty();
    if (key == u"ratecontrol") {
        ApplyRateControlRows(*CustomSettingsGrid);
        SetQualityHints();
        SyncFromGrid(constantQuality ? QStringLiteral("crf") : QStringLiteral("b"));
    } else if (key == u"b" && !constantQuality)
        SyncQuality(VQ, key, Profile_->VideoQuality, Profile_->VideoQualityValues);
    else if (key == u"crf" && constantQuality)
        SyncQualityNumber();
    else if (key == u"ab")
        SyncQuality(AQ, key, Profile_->AudioQuality, Profile_->AudioQualityValues);
    else if (key == u"s")
        SyncFrameSize();
    else if (key == u"ac")
        SyncChannels();
}

void TSettingsFrame::SyncAll() {
    for (const char* key : {"b", "crf", "ab", "s", "ac"})
        SyncFromGrid(QString::fromLatin1(key));
}

// Presses the highest step whose value the row reaches, which relies on values rising from step 0
// to 4. With 500, 1000, 1500, 2000 and 3000, a row at 1700 presses step 2, 3000 or more presses
// step 4, and anything below 500 stays at step 0. An empty row leaves the buttons as they are.
void TSettingsFrame::SyncQuality(TQualityRow& quality, const QString& key, bool enabled,
                                 const std::array<QString, 5>& values) {
    const TGridRow* row = CustomSettingsGrid->Row(key);
    if (!enabled || !row || row->IsEmpty())
        return;
    double r = 0;
    const int entry = row->Editor == TGridEditor::DropDown ? row->EntryIndex() : -1;
    // The candidate's value is preferred to its display text. If that gives 0, or no candidate
    // matches, the number is read from the row's text instead.
    if (entry >= 0 && row->Item && row->Item->Candidate(entry))
        r = TextToNumber(row->Item->Candidate(entry)->Value);
    if (r == 0)
        r = TextToNumber(row->Text());
    int step = 0;
    if (r >= TextToNumber(values[4])) {
        step = 4;
    } else {
        for (int i = 0; i < 4; ++i)
            if (r >= TextToNumber(values[i]))
                step = i;
    }
    quality.Steps[step]->setChecked(true);
}

// A lower quality number is a higher step: the highest step whose number the row reaches.
void TSettingsFrame::SyncQualityNumber() {
    const TGridRow* row = CustomSettingsGrid->Row(QStringLiteral("crf"));
    if (!Profile_->VideoQuality || !row || row->IsEmpty())
        return;
    const double quality = TextToNumber(row->Text());
    int step = 0;
    for (int i = 0; i < 5; ++i)
        if (quality <= TextToNumber(Profile_->VideoQualityCQValues[i]))
            step = i;
    VQ.Steps[step]->setChecked(true);
}

void TSettingsFrame::SyncFrameSize() {
    const TGridRow* row = CustomSettingsGrid->Row(QStringLiteral("s"));
    if (!row)
        return;
    // Keeps the combo box from signalling this move as if the user had picked a size.
    const QSignalBlocker block(cbFrameSize);
    const int position = row->Editor == TGridEditor::DropDown ? row->EntryIndex() : -1;
    const bool typed = !(row->Editor == TGridEditor::DropDown && row->PickOnly);
    // The row's entry index is used directly as the combo box index, so both lists must keep the
    // same order. Typed text that matches no entry selects the last one, where "Custom..." stands
    // for an item that allows edits. A pick-only row without a match selects nothing.
    if (typed && position < 0)
        cbFrameSize->setCurrentIndex(cbFrameSize->count() - 1);
    else
        cbFrameSize->setCurrentIndex(position);
}

void TSettingsFrame::SyncChannels() {
    const TGridRow* row = CustomSettingsGrid->Row(QStringLiteral("ac"));
    if (!row)
        return;
    const QSignalBlocker block(cbChannels);
    const int position = row->Editor == TGridEditor::DropDown ? row->EntryIndex() : -1;
    // A pick-only row whose text matches no entry shows the first entry.
    const bool pickOnly = row->Editor == TGridEditor::DropDown && row->PickOnly;
    // A typed count that is no entry selects nothing rather than an entry it is not.
    cbChannels->setCurrentIndex(position >= 0 ? position : pickOnly ? 0 : -1);
}

}  // namespace reelcast

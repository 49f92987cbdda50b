// Laying out the simple page for the profile on show: which rows, their hints, lists and places.
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

#include "backends/RealEncoderDllWarper.h"
#include "backends/WM9EncoderDllWarper.h"
#include "profiles/Profile.h"
#include "ui/settingsframe/PluginLists.h"
#include "ui/settingsframe/QualityButton.h"
#include "ui/settingsframe/RateControlRows.h"
#include "ui/settingsframe/SettingsFrame.h"
#include "ui/settingsframe/SettingsGrid.h"

namespace reelcast {

namespace {

// Indexed by quality step, 0 to 4, the same index as the profile's quality value arrays.
const char* const kStepHints[5] = {"Lowest", "Lower", "Normal", "Higher", "Highest"};

// Centre lines of one to four visible rows.
const std::vector<std::vector<int>> kCentreLines = {{55}, {32, 78}, {24, 54, 84}, {16, 41, 66, 92}};

// Step 2 with "800 kbps" gets the tooltip "Normal: 800 kbps"; with an empty text it is just
// "Normal", and the accessible description is cleared.
void SetHint(QAbstractButton* step, int i, const QString& text) {
    const QString title = QString::fromLatin1(kStepHints[i]);
    step->setToolTip(text.isEmpty() ? title : title + QStringLiteral(": ") + text);
    step->setAccessibleDescription(text);
}

}  // namespace

// A profile that offers none of the four settings is treated like no profile: all rows stay
// visible but disabled. Otherwise only the offered rows show. Filling the lists comes after the
// loop because it narrows the enabled state set there, and PlaceRows comes last because it reads
// which rows are hidden.
void TSettingsFrame::LayOutSimplePage() {
    const TProfile* p = Profile_;
    const bool any = p && (p->VideoQuality || p->AudioQuality || p->FrameSize || p->Channels);
    const std::vector<QWidget*> frameRow = {lblFrameSize, cbFrameSize};
    const std::vector<QWidget*> channelsRow = {lblChannels, cbChannels};
    const std::vector<std::pair<std::vector<QWidget*>, bool>> rows = {
        {VQ.Controls(), p && p->VideoQuality},
        {AQ.Controls(), p && p->AudioQuality},
        {frameRow, p && p->FrameSize},
        {channelsRow, p && p->Channels},
    };
    for (const auto& [controls, shown] : rows)
        for (QWidget* control : controls) {
            control->setVisible(!any || shown);
            control->setEnabled(any);
        }
    SetQualityHints();
    FillSimpleList(cbFrameSize, any && p->FrameSize, QStringLiteral("s"));
    FillSimpleList(cbChannels, any && p->Channels, QStringLiteral("ac"));
    PlaceRows();
}

void TSettingsFrame::SetQualityHints() {
    for (int i = 0; i < 5; ++i) {
        SetHint(VQ.Steps[i], i, VideoQualityHint(i));
        SetHint(AQ.Steps[i], i, AudioQualityHint(i));
    }
}

QString TSettingsFrame::VideoQualityHint(int step) {
    if (!Profile_)
        return {};
    // A step without a quality number falls back to its bit rate, even under constant quality.
    if (ShownRateControl(*CustomSettingsGrid) == TRateControl::ConstantQuality &&
        !Profile_->VideoQualityCQValues[step].isEmpty())
        return QStringLiteral("quality %1").arg(Profile_->VideoQualityCQValues[step]);
    return Profile_->VideoQualityValues[step] + QStringLiteral(" kbps");
}

// The stored step value means something different per profile type: a bit rate, a format number
// within the current Windows Media codec, or a RealMedia codec number. AudioQualityClick reads it
// the same way, so the two must change together.
QString TSettingsFrame::AudioQualityHint(int step) {
    if (!Profile_)
        return {};
    const QString value = Profile_->AudioQualityValues[step];
    switch (Profile_->ProfileType) {
        case TProfileType::AVCodec:
            return value + QStringLiteral(" kbps");
        case TProfileType::WMV: {
            const TGridRow* codecRow = CustomSettingsGrid->Row(QStringLiteral("acodec"));
            if (!CustomSettingsGrid->Row(QStringLiteral("aformat")) || !codecRow || !codecRow->Item)
                return {};
            const TWmvCodecs codecs = WmvAudioCodecs(*WMVEncoder);
            const int codec = codecs.IndexOfGuid(codecRow->Item->Value);
            const int format = StoredPosition(value);
            if (codec < 0 || format < 0)
                return {};  // no codec of the plug-in, or no format number: nothing to tell
            return codecs.Names[codec] + QStringLiteral(" : ") +
                   WMVEncoder->GetAudioFormat(codec, format);
        }
        case TProfileType::Real: {
            const int codec = StoredPosition(value);
            return codec < 0 ? QString() : RealEncoder->GetAudioCodecName(codec);
        }
    }
    return {};
}

void TSettingsFrame::FillSimpleList(QComboBox* list, bool rowEnabled, const QString& key) {
    // Without the blocker, clearing and refilling would send index changes as if the user had
    // picked an entry.
    const QSignalBlocker block(list);
    list->clear();
    const TProfileItem* item = Profile_ ? Profile_->FindItem(key) : nullptr;
    if (!item) {
        list->setEnabled(false);
        return;
    }
    int selected = -1;
    for (int i = 0; i < item->CandidateCount(); ++i) {
        list->addItem(item->Candidate(i)->Text);
        if (item->Candidate(i)->Value == item->Value)
            selected = i;
    }
    // Needed even for -1, since Qt selects the first item added to an empty list. A value that
    // matches no candidate thus shows as no selection; among equal values the last one wins.
    list->setCurrentIndex(selected);
    // Counted before "Custom..." is added, so only real candidates matter. That entry has to stay
    // last, because cbFrameSizeChange recognises it by its position.
    list->setEnabled(rowEnabled && list->count() > 1 && !item->ReadOnly);
    if (key == u"s" && item->AllowEdit)
        list->addItem(QStringLiteral("Custom..."));
}

// Closes the gaps left by hidden rows by moving controls vertically; their x positions stay.
void TSettingsFrame::PlaceRows() {
    std::vector<std::vector<QWidget*>> visible;
    for (const std::vector<QWidget*>& row :
         {VQ.Controls(), AQ.Controls(), std::vector<QWidget*>{lblFrameSize, cbFrameSize},
          std::vector<QWidget*>{lblChannels, cbChannels}})
        if (!row.front()->isHidden())
            visible.push_back(row);
    // With no visible row, size() - 1 below would wrap around and index far outside the table.
    if (visible.empty())
        return;
    // Three visible rows use 24, 54 and 84, so a control 20 high in the second row lands at y 44.
    // A fifth row would need another list in kCentreLines.
    const std::vector<int>& centres = kCentreLines[visible.size() - 1];
    for (size_t r = 0; r < visible.size(); ++r)
        for (QWidget* control : visible[r])
            control->move(control->x(), centres[r] - control->height() / 2);
}

}  // namespace reelcast

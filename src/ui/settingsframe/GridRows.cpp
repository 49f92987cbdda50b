/*
 * Sorts a profile's items into six lists by their option flags and turns the lists into bands of
 * parameter rows. BuildGridRows gets its rows from MakeParameterRow, which picks the editor from
 * the item's candidates or type and then has ShowItemValue fill in the value. An item gets one row
 * even when its band is left out, in profile order within its list. Rows hold plain pointers to
 * the items, so the profile must outlive the tree.
 */
#include "ui/settingsframe/GridRows.h"

#include "profiles/Profile.h"

namespace reelcast {

namespace {

// Count is not a list: it sizes the array in BuildGridRows and must stay last.
enum class TBandList { General, Video, Audio, Expert, ExpertVideo, ExpertAudio, Count };

// An item flagged neither video nor audio goes to Expert even when it is not marked expert. One
// flagged as both goes to Expert if marked so, else to Video.
TBandList ListOf(const TProfileItem& item) {
    if (item.Name == u"f")
        return TBandList::General;
    const bool video = item.IsVideoOption, audio = item.IsAudioOption, expert = item.IsExpert;
    if (!video && !audio)
        return TBandList::Expert;
    if (video && audio)
        return expert ? TBandList::Expert : TBandList::Video;
    if (video)
        return expert ? TBandList::ExpertVideo : TBandList::Video;
    return expert ? TBandList::ExpertAudio : TBandList::Audio;
}

std::unique_ptr<TGridRow> MakeBand(const QString& caption) {
    auto band = std::make_unique<TGridRow>();
    band->Caption = caption;
    return band;
}

// False for an empty list too, so a band that depends on this is made neither for no items nor for
// hidden ones alone.
bool AnyVisible(const std::vector<TProfileItem*>& items) {
    for (const TProfileItem* item : items)
        if (item->Visible)
            return true;
    return false;
}

void AddRows(TGridRow& band, const std::vector<TProfileItem*>& items) {
    for (TProfileItem* item : items)
        band.AddChild(MakeParameterRow(*item));
}

}  // namespace

// An empty item value leaves the row's Value untouched, which is how a new yes/no row keeps the 0
// that MakeParameterRow gave it.
void ShowItemValue(TGridRow& row) {
    const TProfileItem* item = row.Item;
    if (!item || item->Value.isEmpty())
        return;
    if (item->HasCandidates()) {
        for (int i = 0; i < item->CandidateCount(); ++i)
            if (item->Candidate(i)->Value == item->Value) {
                row.Value = item->Candidate(i)->Text;
                return;
            }
        // A typed value is kept as typed; a pick-only list shows nothing it does not offer.
        row.Value = row.PickOnly ? QVariant() : QVariant(item->Value);
        return;
    }
    switch (row.Editor) {
        case TGridEditor::Integer:
        case TGridEditor::Decimal:
            row.Value = TextToNumber(item->Value);
            break;
        case TGridEditor::YesNo:
            // Any number but 0 becomes 1, so a stored "2" shows as yes; text that is no number
            // becomes 0.
            row.Value = TextToNumber(item->Value) != 0 ? 1 : 0;
            break;
        default:
            row.Value = item->Value;
            break;
    }
}

std::unique_ptr<TGridRow> MakeParameterRow(TProfileItem& item) {
    auto row = std::make_unique<TGridRow>();
    row->Name = item.Name;
    row->Caption = item.Caption;
    row->Item = &item;
    if (item.HasCandidates()) {
        row->Editor = TGridEditor::DropDown;
        for (int i = 0; i < item.CandidateCount(); ++i)
            row->Entries << item.Candidate(i)->Caption;
        row->PickOnly = !item.AllowEdit;
    } else {
        switch (item.Type) {
            case TProfileItemType::Int:
                row->Editor = TGridEditor::Integer;
                break;
            case TProfileItemType::Float:
                row->Editor = TGridEditor::Decimal;
                break;
            case TProfileItemType::Bool:
                row->Editor = TGridEditor::YesNo;
                // Set before ShowItemValue runs, so an item without a value shows "No" and not an
                // empty row.
                row->Value = 0;
                break;
            default:
                row->Editor = TGridEditor::Text;
                break;
        }
        row->Minimum = item.MinValue;
        row->Maximum = item.MaxValue;
    }
    if (item.ReadOnly)
        row->Enabled = false;
    // With one entry or none there is nothing to choose, so the row is disabled even when the item
    // allows typed text.
    if (row->Editor == TGridEditor::DropDown && row->Entries.size() < 2)
        row->Enabled = false;
    row->Visible = item.Visible;
    ShowItemValue(*row);
    return row;
}

std::unique_ptr<TGridRow> BuildGridRows(const TProfile& profile) {
    std::vector<TProfileItem*> lists[static_cast<int>(TBandList::Count)];
    for (int i = 0; i < profile.ItemCount(); ++i)
        lists[static_cast<int>(ListOf(*profile.Item(i)))].push_back(profile.Item(i));
    const auto& general = lists[static_cast<int>(TBandList::General)];
    const auto& video = lists[static_cast<int>(TBandList::Video)];
    const auto& audio = lists[static_cast<int>(TBandList::Audio)];
    const auto& expert = lists[static_cast<int>(TBandList::Expert)];
    const auto& expertVideo = lists[static_cast<int>(TBandList::ExpertVideo)];
    const auto& expertAudio = lists[static_cast<int>(TBandList::ExpertAudio)];

    auto root = std::make_unique<TGridRow>();
    // Rows whose list has no band stay findable, hidden at the top.
    std::vector<TProfileItem*> unbanded;
    // Either adds a band with its rows under parent or puts the items aside. The order of the
    // calls below is the order of the bands.
    auto bandOrHidden = [&](bool make, const QString& caption,
                            const std::vector<TProfileItem*>& items, TGridRow& parent) {
        if (make)
            AddRows(*parent.AddChild(MakeBand(caption)), items);
        else
            unbanded.insert(unbanded.end(), items.begin(), items.end());
    };
    bandOrHidden(!general.empty(), QStringLiteral("General"), general, *root);
    bandOrHidden(AnyVisible(video), QStringLiteral("Video Options"), video, *root);
    bandOrHidden(AnyVisible(audio), QStringLiteral("Audio Options"), audio, *root);
    // One visible item in any of the three lists is enough for the outer band, since the two
    // nested bands need it as their parent.
    if (AnyVisible(expert) || AnyVisible(expertVideo) || AnyVisible(expertAudio)) {
        TGridRow* band = root->AddChild(MakeBand(QStringLiteral("Expert Options")));
        AddRows(*band, expert);
        bandOrHidden(AnyVisible(expertVideo), QStringLiteral("Expert Video Options"), expertVideo,
                     *band);
        bandOrHidden(AnyVisible(expertAudio), QStringLiteral("Expert Audio Options"), expertAudio,
                     *band);
    } else {
        for (const auto* list : {&expert, &expertVideo, &expertAudio})
            unbanded.insert(unbanded.end(), list->begin(), list->end());
    }
    // These rows are added after the bands, so a search in tree order meets the banded rows first.
    for (TProfileItem* item : unbanded) {
        TGridRow* row = root->AddChild(MakeParameterRow(*item));
        row->Visible = false;
    }
    return root;
}

}  // namespace reelcast

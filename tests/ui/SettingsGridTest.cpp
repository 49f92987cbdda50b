/*
 * Checks how a profile's items become grid rows and how edits in those rows get back into the
 * profile. The first tests call BuildGridRows on small hand-made profiles and look at the bands,
 * editors and enabled states. The others build a whole grid, mostly from shipped profiles, edit
 * rows through their real editors and compare the stored value with the text on show, which often
 * differ. A grid reads the profile when it is built and writes to that same profile afterwards, so
 * items changed from outside need another Build. Names of codecs and formats come from the encoder
 * plug-ins where these are present.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QTreeView>

#include "SettingsFrameSupport.h"
#include "backends/RealEncoderDllWarper.h"
#include "backends/WM9EncoderDllWarper.h"
#include "support/Profiles.h"
#include "ui/settingsframe/GridModel.h"
#include "ui/settingsframe/GridRows.h"
#include "ui/settingsframe/SettingsGrid.h"

using namespace reelcast;
using test::UserEdit;

namespace {

// Appends an item whose caption equals its name and returns a pointer to it, so that a test can
// set limits or candidates before the rows are built. The profile owns the item, and the pointer
// is good only as long as the profile keeps it.
TProfileItem* AddItem(TProfile& profile, const char* name, TProfileItemType type, bool video,
                      bool audio, bool expert, const char* value = "", bool visible = true) {
    auto item = std::make_unique<TProfileItem>();
    item->Name = name;
    item->Caption = name;
    item->Type = type;
    item->IsVideoOption = video;
    item->IsAudioOption = audio;
    item->IsExpert = expert;
    item->Value = value;
    item->Visible = visible;
    profile.AddItem(std::move(item));
    return profile.Item(profile.ItemCount() - 1);
}

// Lists direct children only, bands by caption and rows by name, so nested bands need a call of
// their own.
QStringList Captions(const TGridRow& parent) {
    QStringList out;
    for (const auto& child : parent.Children)
        out << (child->IsCategory() ? child->Caption : child->Name);
    return out;
}

// Searches one level only and returns null when there is no such band.
const TGridRow* Band(const TGridRow& parent, const QString& caption) {
    for (const auto& child : parent.Children)
        if (child->IsCategory() && child->Caption == caption)
            return child.get();
    return nullptr;
}

// Rows shown by the view: every row and band above it visible.
QStringList ShownRows(TSettingsGrid& grid) {
    QStringList shown;
    for (TGridRow* row : grid.ParameterRows()) {
        const QModelIndex index = grid.Model()->IndexOf(row);
        bool hidden = false;
        // Climbs from the row to its top band; a single hidden level is enough to hide the row,
        // even if the row's own flag says otherwise.
        for (QModelIndex i = index; i.isValid(); i = i.parent())
            hidden = hidden || grid.View()->isRowHidden(i.row(), i.parent());
        // Each call also compares the grid's own answer with what the view really shows, so the
        // two cannot drift apart unnoticed.
        EXPECT_EQ(!hidden, grid.RowShown(row)) << row->Name.toStdString();
        if (!hidden)
            shown << row->Name;
    }
    return shown;
}

class SettingsGridTest : public ::testing::Test {
  protected:
    // The plug-ins come before the grid because it is given their addresses: they are constructed
    // first and destroyed last.
    WM9EncoderDllWarper wmv_;
    RealEncoderDllWarper real_;
    TSettingsGrid grid_{{&wmv_, &real_}};
};

}  // namespace

TEST(GridRowsTest, ItemsGoToTheirBandsAndListsWithoutVisibleItemsGetNone) {
    TProfile p = test::MakeProfile("mp4", "mp4", 0, {});
    AddItem(p, "b", TProfileItemType::Int, true, false, false, "", false);  // video, hidden
    AddItem(p, "ab", TProfileItemType::Int, false, true, false);
    AddItem(p, "threads", TProfileItemType::Int, false, false, false);  // neither: expert
    AddItem(p, "g", TProfileItemType::Int, true, false, true);
    AddItem(p, "both", TProfileItemType::Int, true, true, true);
    AddItem(p, "f", TProfileItemType::String, true, false, false);
    AddItem(p, "cutoff", TProfileItemType::Int, false, true, true);
    const auto root = BuildGridRows(p);
    // "b" is the only item that would go to the video band and it is hidden, so that band is not
    // made and the row hangs directly below the root, after the bands. "f" is marked as video too,
    // yet goes to "General".
    EXPECT_EQ(Captions(*root), QStringList({"General", "Audio Options", "Expert Options", "b"}));
    EXPECT_FALSE(root->Children.back()->Visible);  // no band, the row is there hidden
    const TGridRow* expert = Band(*root, "Expert Options");
    ASSERT_NE(expert, nullptr);
    // An item that is neither video nor audio, or is both, sits directly in the expert band. Only
    // items of exactly one kind go to the bands nested in it.
    EXPECT_EQ(Captions(*expert),
              QStringList({"threads", "both", "Expert Video Options", "Expert Audio Options"}));
    EXPECT_EQ(Captions(*Band(*expert, "Expert Video Options")), QStringList({"g"}));
    EXPECT_EQ(Captions(*Band(*root, "General")), QStringList({"f"}));
}

TEST(GridRowsTest, EachItemGetsItsEditor) {
    TProfile p = test::MakeProfile("mp4", "mp4", 0, {});
    TProfileItem* b = AddItem(p, "b", TProfileItemType::Int, true, false, false, "1800");
    b->MinValue = 32;
    b->MaxValue = 5000;
    AddItem(p, "r", TProfileItemType::Float, true, false, false, "29.97");
    AddItem(p, "flag", TProfileItemType::Bool, true, false, false);
    AddItem(p, "title", TProfileItemType::String, true, false, false, "x");
    TProfileItem* s = AddItem(p, "s", TProfileItemType::String, true, false, false, "640x480");
    // The last argument is the value stored in the profile, the text on show being separate:
    // "Original" stands for "auto".
    s->AddCandidate("Original", "Original", "auto");
    s->AddCandidate("640x480", "640x480", "640x480");
    TProfileItem* one = AddItem(p, "vcodec", TProfileItemType::String, true, false, false, "x");
    // The stored "x" is not the value of the only candidate, so the pick-only row below has
    // nothing to show.
    one->AddCandidate("H.264", "H.264", "libx264");
    one->AllowEdit = false;
    TProfileItem* ro = AddItem(p, "ac", TProfileItemType::Int, false, true, false, "2");
    ro->ReadOnly = true;
    const auto root = BuildGridRows(p);
    // Looks inside the top-level bands only; a row directly below the root or in a nested band is
    // not found and gives null.
    auto row = [&](const char* key) {
        for (const auto& band : root->Children)
            for (const auto& r : band->Children)
                if (r->Name == key)
                    return r.get();
        // The cast gives both return statements the same type, without which the lambda's return
        // type could not be deduced.
        return static_cast<TGridRow*>(nullptr);
    };
    EXPECT_EQ(row("b")->Editor, TGridEditor::Integer);
    EXPECT_EQ(row("b")->Text(), "1800");
    EXPECT_EQ(row("b")->Maximum, 5000);
    EXPECT_EQ(row("r")->Editor, TGridEditor::Decimal);
    EXPECT_EQ(row("flag")->Editor, TGridEditor::YesNo);
    EXPECT_EQ(row("flag")->Text(), "0");  // starts at No
    EXPECT_EQ(row("title")->Editor, TGridEditor::Text);
    EXPECT_EQ(row("s")->Editor, TGridEditor::DropDown);
    EXPECT_FALSE(row("s")->PickOnly);
    EXPECT_EQ(row("s")->Text(), "640x480");
    // A single entry cannot be chosen; a pick-only list shows nothing it does not offer.
    EXPECT_FALSE(row("vcodec")->Enabled);
    EXPECT_TRUE(row("vcodec")->PickOnly);
    EXPECT_TRUE(row("vcodec")->IsEmpty());
    EXPECT_FALSE(row("ac")->Enabled);
    EXPECT_TRUE(row("b")->Enabled);
}

TEST_F(SettingsGridTest, ValuesAreCommittedAsTypedWithPointDecimalsInAnyLocale) {
    const QLocale before;
    // German writes decimals with a comma, so a value formatted by the default locale would be
    // stored as "29,97" and fail the checks below.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto profile = test::LoadShipped("MP4_H264_AAC.xml");
    grid_.Build(profile.get());
    UserEdit(grid_, "s", "400x300");  // not a candidate
    UserEdit(grid_, "r", "29.97");
    UserEdit(grid_, "b", 2500);
    EXPECT_EQ(profile->FindItem("s")->Value, "400x300");
    EXPECT_EQ(profile->FindItem("r")->Value, "29.97");
    EXPECT_EQ(profile->FindItem("b")->Value, "2500");
    UserEdit(grid_, "r", "Original");  // a candidate: its value
    EXPECT_EQ(profile->FindItem("r")->Value, "auto");
    // A spin editor keeps the decimal point too.
    profile->FindItem("r")->ClearCandidates();
    // The row had a drop-down because of its candidates. With these cleared, a new Build is needed
    // for it to get a number editor.
    grid_.Build(profile.get());
    UserEdit(grid_, "r", 23.976);
    EXPECT_EQ(profile->FindItem("r")->Value, "23.976");
    // Built again, the typed size is still there.
    grid_.Build(profile.get());
    // The size is not among the candidates, but this list allows typing, so the row keeps the text
    // where a pick-only list would show nothing.
    EXPECT_EQ(grid_.Row("s")->Text(), "400x300");
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // after this one.
    QLocale::setDefault(before);
}

TEST_F(SettingsGridTest, NumbersThatAreNotNumbersReadAsZero) {
    TProfile p = test::MakeProfile("mp4", "mp4", 0, {});
    AddItem(p, "b", TProfileItemType::Int, true, false, false, "fast");
    // 1e999 is more than a double can hold, so it counts as no number, just like the word above.
    AddItem(p, "r", TProfileItemType::Float, true, false, false, "1e999");
    grid_.Build(&p);
    EXPECT_EQ(grid_.Row("b")->Text(), "0");
    EXPECT_EQ(grid_.Row("r")->Text(), "0");
    // Commit writes rows that nobody edited as well, which is how "fast" in the profile turns into
    // "0".
    grid_.Commit();
    EXPECT_EQ(p.FindItem("b")->Value, "0");
}

TEST_F(SettingsGridTest, NumbersBeyondAnEditorsRangeOpenAtItsEnd) {
    TProfile p = test::MakeProfile("mp4", "mp4", 0, {});
    // Unlike 1e999, this is a valid double, only far too large for an integer editor. It is
    // therefore held at the end of the range and does not become 0.
    AddItem(p, "b", TProfileItemType::Int, true, false, false, "1e300");
    AddItem(p, "ab", TProfileItemType::Int, true, false, false, "-1e300");
    grid_.Build(&p);
    auto* high = qobject_cast<QSpinBox*>(test::OpenEditor(grid_, "b"));
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->value(), high->maximum());
    auto* low = qobject_cast<QSpinBox*>(test::OpenEditor(grid_, "ab"));
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->value(), low->minimum());
}

TEST_F(SettingsGridTest, FocusedRowShowsItsDescription) {
    auto profile = test::LoadShipped("MP4_H264_AAC.xml");
    grid_.Build(profile.get());
    // Opening the editor focuses the row, and the two labels below the grid follow the focus.
    ASSERT_NE(test::OpenEditor(grid_, "b"), nullptr);
    EXPECT_EQ(grid_.findChild<QLabel*>("lblItemName")->text(), "Bitrate");
    EXPECT_EQ(grid_.findChild<QLabel*>("lblItemDesc")->text(), "Set bitrate (in kbits/s)");
    // A disabled row opens no editor.
    EXPECT_EQ(test::OpenEditor(grid_, "vcodec"), nullptr);
}

TEST_F(SettingsGridTest, WindowsMediaRowsComeFromThePlugin) {
    // The texts expected below come from the plug-in, so without it the rest of the test would
    // have nothing to compare.
    ASSERT_TRUE(wmv_.AllFound()) << wmv_.Problem().toStdString();
    auto profile = test::LoadShipped("WMV_WMV8.xml");
    grid_.Build(profile.get());
    EXPECT_EQ(grid_.Row("acodec")->Entries,
              QStringList({"Windows Media Audio 8", "Windows Media Audio 7"}));
    EXPECT_EQ(grid_.Row("acodec")->Text(), "Windows Media Audio 8");
    EXPECT_EQ(grid_.Row("vcodec")->Text(), "Windows Media Video 8");
    EXPECT_EQ(grid_.Row("aformat")->Entries.size(), 9);
    EXPECT_EQ(grid_.Row("aformat")->Text(), "128 kbps, 44 kHz, stereo CBR");  // stored 2
    EXPECT_EQ(grid_.Row("lang")->Text(), "English (United States)");
    EXPECT_EQ(grid_.Row("profilename")->Text(),
              "Windows Media Video 8 for Dial-up Modems (56 Kbps)");
    // Constant bitrate: the quality-based settings wait.
    EXPECT_TRUE(grid_.Row("vbrmode")->Enabled);
    EXPECT_FALSE(grid_.Row("vbrquality")->Enabled);
    UserEdit(grid_, "vbrmode", "Quality-based");
    // The quality row depends on the mode row and has to follow it at once, without another Build.
    EXPECT_TRUE(grid_.Row("vbrquality")->Enabled);
    EXPECT_EQ(profile->FindItem("vbrmode")->Value, "1");

    // Another audio codec starts from its first format.
    UserEdit(grid_, "aformat", "64 kbps, 44 kHz, stereo CBR");
    EXPECT_EQ(profile->FindItem("aformat")->Value, "4");
    UserEdit(grid_, "acodec", "Windows Media Audio 7");
    // A format number counts within the list of its codec, so the 4 stored for the old codec would
    // mean another format here. The row goes back to the first entry, and the profile to 0.
    EXPECT_EQ(grid_.Row("aformat")->Text(), "192 kbps, 48 kHz, stereo CBR");
    EXPECT_EQ(profile->FindItem("acodec")->Value, "{00000160-0000-0010-8000-00AA00389B71}");
    EXPECT_EQ(profile->FindItem("aformat")->Value, "0");
    UserEdit(grid_, "lang", "German (Germany)");
    // The language is stored by its number in the list, whereas the codecs are stored by their
    // identifiers.
    EXPECT_EQ(profile->FindItem("lang")->Value, "2");
    UserEdit(grid_, "vcodec", "Windows Media Video 7");
    EXPECT_EQ(profile->FindItem("vcodec")->Value, "{31564D57-0000-0010-8000-00AA00389B71}");
}

TEST_F(SettingsGridTest, WindowsMediaSystemProfileHidesTheOtherRows) {
    auto profile = test::LoadShipped("WMV_WMV8.xml");
    grid_.Build(profile.get());
    EXPECT_FALSE(ShownRows(grid_).contains("profilename"));
    EXPECT_TRUE(ShownRows(grid_).contains("b"));
    UserEdit(grid_, "usesystemprofile", "Yes");
    // The switch hides every row but itself and the list of system profiles.
    EXPECT_EQ(ShownRows(grid_), QStringList({"usesystemprofile", "profilename"}));
    const TGridRow* video = nullptr;
    for (const auto& band : grid_.Model()->Root()->Children)
        if (band->Caption == "Video Options")
            video = band.get();
    ASSERT_NE(video, nullptr);
    // With all its rows hidden, the band has to go too, or an empty heading would remain.
    EXPECT_FALSE(video->Visible);
    EXPECT_EQ(profile->FindItem("usesystemprofile")->Value, "1");
    // A system profile is stored by its name, so the text on show and the stored value are the
    // same here.
    UserEdit(grid_, "profilename", "Windows Media Video 7 for Pocket PC (150 Kbps)");
    EXPECT_EQ(profile->FindItem("profilename")->Value,
              "Windows Media Video 7 for Pocket PC (150 Kbps)");
    // Shown again, the switch still hides them.
    grid_.Build(profile.get());
    EXPECT_EQ(ShownRows(grid_), QStringList({"usesystemprofile", "profilename"}));
    EXPECT_EQ(grid_.Row("profilename")->Text(), "Windows Media Video 7 for Pocket PC (150 Kbps)");
}

TEST_F(SettingsGridTest, RealMediaFirstCodecForcesConstantBitrate) {
    ASSERT_TRUE(real_.AllFound()) << real_.Problem().toStdString();
    auto profile = test::LoadShipped("RM_RV20.xml");
    // Set before Build, because the rows take their values from the profile at that point.
    profile->FindItem("vbr")->Value = "1";
    grid_.Build(profile.get());
    EXPECT_EQ(grid_.Row("vbr")->Text(), "Yes");
    EXPECT_TRUE(grid_.Row("realmaxrate")->Enabled);
    EXPECT_TRUE(grid_.Row("realavgrate")->Enabled);  // mode 0: average bitrate
    EXPECT_FALSE(grid_.Row("quality")->Enabled);
    // This is codec 0. Choosing it turns variable bit rate off and disables the rows that depend
    // on it, the mode row included.
    UserEdit(grid_, "vcodec", "RealVideo 2.0 advanced");
    EXPECT_EQ(grid_.Row("vbr")->Text(), "No");
    for (const char* key : {"realmaxrate", "vbrmode", "realavgrate", "quality"})
        EXPECT_FALSE(grid_.Row(key)->Enabled) << key;
    // The user never touched this row, yet the forced "No" has to reach the profile, or the stored
    // settings would contradict the grid.
    EXPECT_EQ(profile->FindItem("vbr")->Value, "0");
    EXPECT_EQ(profile->FindItem("vcodec")->Value, "0");
}

TEST_F(SettingsGridTest, RealMediaPresetAndAudioModeLists) {
    auto profile = test::LoadShipped("RM_RV20.xml");
    grid_.Build(profile.get());
    EXPECT_EQ(grid_.Row("acodec")->Text(), "AC-3 128 Kbps Stereo (music)");  // stored 2
    EXPECT_EQ(grid_.Row("acodec")->Entries.size(), 4);
    // The count is asked of the plug-in itself, so the test does not depend on how many presets it
    // offers.
    EXPECT_EQ(grid_.Row("preset")->Entries.size(), real_.GetAvailableAudiencesCount());
    EXPECT_FALSE(ShownRows(grid_).contains("preset"));
    UserEdit(grid_, "amode", "Voice");
    // Changing the mode replaces the codec list as well, so the stored music codec 2 gives way to
    // the voice codec 4.
    EXPECT_EQ(grid_.Row("acodec")->Text(), "AC-3 32 Kbps Mono (voice)");
    EXPECT_EQ(profile->FindItem("acodec")->Value, "4");
    UserEdit(grid_, "usepreset", "Yes");
    const QStringList shown = ShownRows(grid_);
    EXPECT_TRUE(shown.contains("preset"));
    EXPECT_TRUE(shown.contains("s"));
    // The preset takes the place of the bit rate row but leaves the frame size to the user.
    EXPECT_FALSE(shown.contains("b"));
    UserEdit(grid_, "preset", grid_.Row("preset")->Entries.at(1));
    // A preset is stored by its position in the list, so the second entry becomes "1".
    EXPECT_EQ(profile->FindItem("preset")->Value, "1");
}

// The preset row says what the preset is in each kind of profile: the encoder's speed in the
// x264 and x265 profiles, the plug-in's own presets in the RealMedia one.
TEST_F(SettingsGridTest, PresetRowIsCaptionedForItsEncoder) {
    struct Case {
        const char* profile;
        const char* caption;
        const char* description;
    };
    const char* speed =
        "How long the encoder works on each picture: a slower preset makes a smaller file of "
        "the same quality";
    const Case cases[] = {
        {"MP4_H264_AAC.xml", "Encoding Speed Preset", speed},
        {"MKV_H264_AAC.xml", "Encoding Speed Preset", speed},
        {"MKV_H265_AAC.xml", "Encoding Speed Preset", speed},
        {"RM_RV20.xml", "RM Preset", "RM Preset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        auto profile = test::LoadShipped(c.profile);
        grid_.Build(profile.get());
        // In the RealMedia profile the preset row stays hidden until this switch is on; the other
        // profiles show it from the start.
        if (profile->ProfileType == TProfileType::Real)
            UserEdit(grid_, "usepreset", "Yes");  // shows the row
        ASSERT_TRUE(ShownRows(grid_).contains("preset"));
        const QModelIndex caption =
            grid_.Model()->IndexOf(grid_.Row("preset"), TGridModel::CaptionColumn);
        // Read through the model, so this is the text the view gets to draw and not just a field
        // of the row.
        EXPECT_EQ(caption.data().toString(), c.caption);
        QWidget* editor = test::OpenEditor(grid_, "preset");
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->accessibleName(), c.caption);
        EXPECT_EQ(grid_.findChild<QLabel*>("lblItemName")->text(), c.caption);
        EXPECT_EQ(grid_.findChild<QLabel*>("lblItemDesc")->text(), c.description);
    }
}

TEST_F(SettingsGridTest, WithoutPluginsTheRowsAreTheProfilesOwn) {
    WM9EncoderDllWarper missing("libnotthere.so");
    // Covers both ways of having no plug-in: one whose library cannot be found, and none given at
    // all.
    TSettingsGrid grid({&missing, nullptr});
    auto profile = test::LoadShipped("WMV_WMV8.xml");
    grid.Build(profile.get());
    // The format names come only from the plug-in; without it the row falls back to the bare
    // number.
    EXPECT_EQ(grid.Row("aformat")->Editor, TGridEditor::Integer);
    // The codec names are still there because the profile brings candidates of its own, and
    // picking one stores the same identifier as with the plug-in.
    EXPECT_EQ(grid.Row("acodec")->Text(), "Windows Media Audio 8");
    UserEdit(grid, "acodec", "Windows Media Audio 7");
    EXPECT_EQ(profile->FindItem("acodec")->Value, "{00000160-0000-0010-8000-00AA00389B71}");
}

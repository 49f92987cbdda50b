/*
 * Checks how profile files are read into TProfile and its items, and how profiles are copied. The
 * tests build small XML files from a list of Main attributes and a list of Parameter children,
 * load them through the fixture and compare the fields. They pin down which attributes are
 * required, what missing or odd values turn into, and that copies share nothing with their source.
 * The last tests cover the comma list splitter and load each shipped profile.
 */
#include <gtest/gtest.h>

#include "profiles/FriendlyNameMap.h"
#include "profiles/Profile.h"
#include "support/TempDir.h"

using namespace reelcast;

namespace {

// A profile file with the given Main attributes and Parameter children.
QByteArray ProfileXml(const QByteArray& mainAttributes, const QByteArray& parameters) {
    // Both parts are pasted in unescaped, so a test can pass broken markup, such as an unclosed
    // <b>, to make the whole file malformed.
    return "<?xml version='1.0'?><Profile><Main " + mainAttributes + "/><Parameter>" + parameters +
           "</Parameter></Profile>";
}

// The smallest set that loads: Name, Format and Ext are each required, as LoadFailures shows.
const QByteArray kMain = "Name='N' Format='mp4' Ext='mp4'";

// Gives each test its own temporary folder. Load writes the same p.xml each time, so a second call
// in one test replaces the earlier file; the loaded profiles do not depend on it any more.
class ProfileTest : public ::testing::Test {
  protected:
    bool Load(TProfile& p, const QByteArray& xml) {
        return p.LoadFromFile(dir_.Write("p.xml", xml));
    }
    test::TempDir dir_;
};

}  // namespace

TEST_F(ProfileTest, ReadsMainAttributes) {
    TProfile p;
    ASSERT_TRUE(Load(p, ProfileXml("Name='MP4' Desc='d' Format='mp4' Ext='m4v' ProfileType='wmv' "
                                   "FrameSize='yes' Channels='yes'",
                                   "")));
    // FileName keeps the path the profile was loaded from.
    EXPECT_EQ(p.FileName, dir_.File("p.xml"));
    EXPECT_EQ(p.Name, "MP4");
    EXPECT_EQ(p.Desc, "d");
    EXPECT_EQ(p.Format, "mp4");
    EXPECT_EQ(p.Ext, "m4v");
    EXPECT_EQ(p.ProfileType, TProfileType::WMV);
    EXPECT_TRUE(p.FrameSize);
    EXPECT_TRUE(p.Channels);
    // A switch that is absent from the file is off.
    EXPECT_FALSE(p.VideoQuality);
    EXPECT_EQ(p.ItemCount(), 0);
    EXPECT_EQ(p.FindItem("b"), nullptr);
}

TEST_F(ProfileTest, QualityValuesFillFiveSlots) {
    struct Case {
        QByteArray attributes;
        bool enabled;
        std::array<QString, 5> values;
    };
    // Empty parts are dropped before the slots are filled, so '1,,2, 3' gives 1, 2 and " 3" with
    // its blank, and two empty slots. Of seven values the first five are kept. The values count
    // only when the switch is exactly "yes": with "Yes", or no switch at all, the slots stay
    // empty.
    const Case cases[] = {
        {"VideoQuality='yes' VideoQualityValues='1,2,3,4,5,6,7'", true, {"1", "2", "3", "4", "5"}},
        {"VideoQuality='yes' VideoQualityValues='1,2,3'", true, {"1", "2", "3", "", ""}},
        {"VideoQuality='yes' VideoQualityValues='1,,2, 3'", true, {"1", "2", " 3", "", ""}},
        {"VideoQuality='yes'", true, {}},
        {"VideoQuality='Yes' VideoQualityValues='1,2'", false, {}},
        {"VideoQualityValues='1,2'", false, {}},
    };
    for (const Case& c : cases) {
        TProfile p;
        ASSERT_TRUE(Load(p, ProfileXml(kMain + " " + c.attributes, "")));
        EXPECT_EQ(p.VideoQuality, c.enabled) << c.attributes.constData();
        // Compares all five slots, so leftovers in the unused ones would show as well.
        EXPECT_EQ(p.VideoQualityValues, c.values) << c.attributes.constData();
        // Video and audio quality are read separately; turning on one must not turn on the other.
        EXPECT_FALSE(p.AudioQuality);
    }
    TProfile audio;
    ASSERT_TRUE(
        Load(audio, ProfileXml(kMain + " AudioQuality='yes' AudioQualityValues='0,1,2,3,4'", "")));
    EXPECT_TRUE(audio.AudioQuality);
    EXPECT_EQ(audio.AudioQualityValues[4], "4");
}

// The type names are matched with case, so 'Real' is unknown while 'real' is not. An unknown or
// empty name does not fail the load; the type simply stays AVCodec.
TEST_F(ProfileTest, UnknownProfileTypeKeepsTheDefault) {
    for (const char* type : {"'Real'", "'mp4'", "''"}) {
        TProfile p;
        ASSERT_TRUE(Load(p, ProfileXml(kMain + " ProfileType=" + type, "")));
        EXPECT_EQ(p.ProfileType, TProfileType::AVCodec) << type;
    }
    TProfile real;
    ASSERT_TRUE(Load(real, ProfileXml(kMain + " ProfileType='real'", "")));
    EXPECT_EQ(real.ProfileType, TProfileType::Real);
}

TEST_F(ProfileTest, ReadsParameters) {
    TProfile p;
    ASSERT_TRUE(Load(p, ProfileXml(kMain,
                                   "<b Type='int' DefaultValue='800' MinValue='-5' MaxValue='9000' "
                                   "IsVideoOption='yes' IsExpert='yes' ReadOnly='yes' "
                                   "AllowEdit='yes' Visible='yes'/>"
                                   "<!-- skipped --><?pi skipped?>"
                                   "<ac Type='bool' IsAudioOption='yes' "
                                   "CandidatesItems='Mono,,Stereo,' CandidatesValues='1,2'/>"
                                   "<zz Type='double' AllowEdit='no' Visible='YES' IsExpert='Yes'/>"
                                   "<b DefaultValue='second'/>")));
    // The comment and the processing instruction are no items, but the second <b> is one: equal
    // names are kept and not merged.
    ASSERT_EQ(p.ItemCount(), 4);
    const TProfileItem* b = p.Item(0);
    EXPECT_EQ(b->Name, "b");
    // The caption is not in the file; it is looked up by the item's name. The zz item below has no
    // entry and shows its own name instead.
    EXPECT_EQ(b->Caption, "Bitrate");
    EXPECT_EQ(b->Type, TProfileItemType::Int);
    EXPECT_EQ(b->Value, "800");
    EXPECT_EQ(b->MinValue, -5);
    EXPECT_EQ(b->MaxValue, 9000);
    EXPECT_TRUE(b->IsVideoOption && b->IsExpert && b->ReadOnly && b->AllowEdit && b->Visible);
    EXPECT_FALSE(b->IsAudioOption);
    EXPECT_FALSE(b->HasCandidates());

    const TProfileItem* ac = p.Item(1);
    EXPECT_EQ(ac->Type, TProfileItemType::Bool);
    EXPECT_TRUE(ac->IsAudioOption);
    // Missing AllowEdit and Visible: not editable beyond its candidates, no visible row.
    EXPECT_FALSE(ac->AllowEdit);
    EXPECT_FALSE(ac->Visible);
    // Empty parts are dropped before texts and values are paired: 'Mono,,Stereo,' becomes two
    // texts for the values 1 and 2. Counted as written there would be more texts than values,
    // which fails the load.
    ASSERT_EQ(ac->CandidateCount(), 2);
    EXPECT_EQ(ac->Candidate(1)->Text, "Stereo");
    EXPECT_EQ(ac->Candidate(1)->Caption, "Stereo");
    EXPECT_EQ(ac->Candidate(1)->Value, "2");
    // An index past the end gives null instead of reading beyond the list.
    EXPECT_EQ(ac->Candidate(2), nullptr);

    // Present but not "yes": the defaults stay; an unknown type is a string.
    const TProfileItem* zz = p.Item(2);
    EXPECT_EQ(zz->Caption, "zz");
    EXPECT_EQ(zz->Type, TProfileItemType::String);
    EXPECT_TRUE(zz->AllowEdit);
    EXPECT_TRUE(zz->Visible);
    EXPECT_FALSE(zz->IsExpert);

    EXPECT_EQ(p.FindItem("b"), b);  // the first of equal names
    // Item names are case-sensitive.
    EXPECT_EQ(p.FindItem("B"), nullptr);
}

TEST_F(ProfileTest, LoadFailures) {
    struct Case {
        const char* why;
        QByteArray xml;
    };
    // Each case breaks one rule. Missing and empty required attributes count alike. Candidate
    // texts need at least as many values, so 'a,b' with the single value '1' is refused. The
    // limits have to be numbers that fit their integer type, which 99999999999 does not.
    const Case cases[] = {
        {"no Main", "<Profile><Parameter/></Profile>"},
        {"no Parameter", "<Profile><Main Name='N' Format='f' Ext='e'/></Profile>"},
        {"no Name", ProfileXml("Format='f' Ext='e'", "")},
        {"empty Format", ProfileXml("Name='N' Format='' Ext='e'", "")},
        {"no Ext", ProfileXml("Name='N' Format='f'", "")},
        {"not well formed", ProfileXml(kMain, "<b>")},
        {"not XML", "\x01\x02garbage"},
        {"empty file", ""},
        {"fewer values than texts",
         ProfileXml(kMain, "<s CandidatesItems='a,b' CandidatesValues='1'/>")},
        {"texts without values", ProfileXml(kMain, "<s CandidatesItems='a'/>")},
        {"non-numeric MaxValue", ProfileXml(kMain, "<b MaxValue='lots'/>")},
        {"MinValue out of range", ProfileXml(kMain, "<b MinValue='99999999999'/>")},
    };
    for (const Case& c : cases) {
        TProfile p;
        EXPECT_FALSE(Load(p, c.xml)) << c.why;
    }
    TProfile missing;
    EXPECT_FALSE(missing.LoadFromFile(dir_.File("missing.xml")));
    // A file that cannot be opened leaves FileName empty.
    EXPECT_TRUE(missing.FileName.isEmpty());
}

// The reverse of the "fewer values than texts" failure: the value 2 has no text and is dropped,
// leaving one candidate.
TEST_F(ProfileTest, MoreValuesThanTextsIsFine) {
    TProfile p;
    ASSERT_TRUE(Load(p, ProfileXml(kMain, "<s CandidatesItems='a' CandidatesValues='1,2'/>")));
    EXPECT_EQ(p.Item(0)->CandidateCount(), 1);
}

TEST_F(ProfileTest, CopyToReplacesItemsWithIndependentCopies) {
    TProfile source;
    ASSERT_TRUE(
        Load(source, ProfileXml(kMain + " VideoQuality='yes' VideoQualityValues='1,2,3,4,5'",
                                "<b DefaultValue='800' CandidatesItems='x' CandidatesValues='1'/>"
                                "<ab DefaultValue='128'/>")));
    TProfile target;
    // Three old items against two in the source: a copy that overwrote items one by one without
    // clearing the list would leave one behind.
    for (const char* name : {"old1", "old2", "old3"}) {
        auto item = std::make_unique<TProfileItem>();
        item->Name = name;
        target.AddItem(std::move(item));
    }
    source.CopyTo(target);
    ASSERT_EQ(target.ItemCount(), 2);
    EXPECT_EQ(target.FileName, source.FileName);
    EXPECT_EQ(target.Name, "N");
    EXPECT_EQ(target.VideoQualityValues, source.VideoQualityValues);
    EXPECT_EQ(target.FindItem("old1"), nullptr);

    // Changing the value and the candidate list of the copy must not reach the source, so the
    // candidates have to be copied along with the items.
    target.FindItem("b")->Value = "2000";
    target.FindItem("b")->ClearCandidates();
    EXPECT_EQ(source.FindItem("b")->Value, "800");
    EXPECT_EQ(source.FindItem("b")->CandidateCount(), 1);
    EXPECT_FALSE(target.FindItem("b")->HasCandidates());

    // Clone returns a new profile that the caller owns, with the same independence as CopyTo.
    const auto clone = source.Clone();
    clone->FindItem("ab")->Value = "64";
    EXPECT_EQ(source.FindItem("ab")->Value, "128");
    EXPECT_EQ(clone->Ext, "mp4");

    // Clearing the source destroys its items; the clone keeps its two because it holds its own.
    source.ClearItems();
    EXPECT_EQ(source.ItemCount(), 0);
    EXPECT_EQ(clone->ItemCount(), 2);
}

TEST_F(ProfileTest, GetFrameSize) {
    // No "s" item, an empty value and "auto" in whatever case all mean that no size is asked for:
    // true with 0 x 0. Sizes are rounded down to multiples of 4, so 642x482 becomes 640x480. Only
    // text that is not a size answers false.
    const std::tuple<QByteArray, bool, int, int> cases[] = {
        {"", true, 0, 0},      // no "s" item
        {"<s/>", true, 0, 0},  // empty value
        {"<s DefaultValue='AuTo'/>", true, 0, 0},
        {"<s DefaultValue='642x482'/>", true, 640, 480},
        {"<s DefaultValue='hd720'/>", true, 1280, 720},
        {"<s DefaultValue='big'/>", false, 0, 0},
    };
    for (const auto& [params, ok, w, h] : cases) {
        TProfile p;
        ASSERT_TRUE(Load(p, ProfileXml(kMain, params)));
        // Starting from -1 shows that GetFrameSize stores 0 on failure too, whereas ParseFrameSize
        // leaves its arguments alone.
        std::int32_t width = -1, height = -1;
        EXPECT_EQ(p.GetFrameSize(width, height), ok) << params.constData();
        EXPECT_EQ(width, w) << params.constData();
        EXPECT_EQ(height, h) << params.constData();
    }
}

TEST(SplitCommaListTest, KeepsBlanksAndDropsEmptyParts) {
    // The old entry has to be gone afterwards: the function replaces the list and does not append
    // to it.
    QStringList list{"stale"};
    SplitCommaList("a, b,,c,", list);
    EXPECT_EQ(list, (QStringList{"a", " b", "c"}));
    SplitCommaList("", list);
    EXPECT_TRUE(list.isEmpty());
}

TEST(ShippedProfilesTest, EveryShippedProfileLoads) {
    const QDir folder(REELCAST_PROGRAM_DIR "/profiles");
    const QStringList files = folder.entryList({"*.xml"});
    // With no files the loop would check nothing and the test would pass.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        TProfile p;
        EXPECT_TRUE(p.LoadFromFile(folder.filePath(file))) << file.toStdString();
        // A video profile names its codec; a sound-only one turns the video off.
        EXPECT_TRUE(p.FindItem("vcodec") || p.FindItem("vn")) << file.toStdString();
        EXPECT_NE(p.FindItem("acodec"), nullptr) << file.toStdString();
        std::int32_t w, h;
        // A profile without a size answers true as well, so this fails only for a size that cannot
        // be read.
        EXPECT_TRUE(p.GetFrameSize(w, h)) << file.toStdString();
    }
}

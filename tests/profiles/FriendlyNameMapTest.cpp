/*
 * Checks how a parameter's key is turned into a caption and a description. Small INI tables
 * written to a temporary folder settle the lookup rules: which of two equal keys counts, what
 * stands in for a missing entry, and how a kind of profile overrides the plain one. The table the
 * program ships is then checked through GetFriendlyNameMap, and against the INI file in the source
 * tree.
 */
#include <gtest/gtest.h>

#include "core/IniFile.h"
#include "profiles/FriendlyNameMap.h"
#include "profiles/Profile.h"
#include "support/TempDir.h"

using namespace reelcast;

TEST(FriendlyNameMapTest, FallBacks) {
    test::TempDir dir;
    TFriendlyNameMap map;
    // The table repeats b among the captions and has both R and r among the descriptions. The
    // description of r is expected to be the one under R, so that section is searched without
    // regard to case and the first match wins, while captions need the exact case.
    map.LoadFromFile(dir.Write("names.ini",
                               "[NAME_MAP]\nb=\"Bitrate\"\ng=\"Keyframe Interval\"\nb=\"Again\"\n"
                               "r=\"Rate\"\n[NAME_DESC]\nb=\"Set bitrate\"\nonly_desc=\"x\"\n"
                               "R=\"Set rate\"\nr=\"Later\"\n"));
    EXPECT_EQ(map.GetCaption("b"), "Bitrate");  // the first of equal keys
    EXPECT_EQ(map.GetDescription("b"), "Set bitrate");
    EXPECT_EQ(map.GetDescription("g"), "Keyframe Interval");  // no description: the caption
    EXPECT_EQ(map.GetDescription("r"), "Set rate");           // found as the INI rules find it
    EXPECT_EQ(map.GetCaption("B"), "B");                      // case-sensitive
    EXPECT_EQ(map.GetCaption("missing"), "missing");
    EXPECT_EQ(map.GetDescription("missing"), "missing");
    EXPECT_EQ(map.GetCaption("only_desc"), "only_desc");  // keys come from NAME_MAP only

    // A kind of profile takes its own entry where there is one, the parameter's otherwise.
    map.LoadFromFile(dir.Write("kinds.ini",
                               "[NAME_MAP]\npreset=\"Speed\"\nreal.preset=\"Audience\"\n"
                               "[NAME_DESC]\npreset=\"How fast\"\nreal.preset=\"For whom\"\n"));
    // Only Real has an entry of its own, real.preset, so it gets "Audience" while AVCodec and WMV
    // fall back to the plain preset, "Speed". With neither entry present, the key itself comes
    // back, for a kind as well.
    const std::tuple<TProfileType, const char*, const char*, const char*> kinds[] = {
        {TProfileType::AVCodec, "preset", "Speed", "How fast"},
        {TProfileType::WMV, "preset", "Speed", "How fast"},
        {TProfileType::Real, "preset", "Audience", "For whom"},
        {TProfileType::Real, "missing", "missing", "missing"},
    };
    for (const auto& [kind, key, caption, description] : kinds) {
        EXPECT_EQ(map.GetCaption(key, kind), caption) << key << static_cast<int>(kind);
        EXPECT_EQ(map.GetDescription(key, kind), description) << key << static_cast<int>(kind);
    }

    // A file that can't be read must not empty the map: the entries of kinds.ini stay in force.
    map.LoadFromFile(dir.File("missing.ini"));  // nothing changes
    EXPECT_EQ(map.GetCaption("preset"), "Speed");
}

TEST(FriendlyNameMapTest, ShippedTableHasTheProgramsCaptions) {
    const TFriendlyNameMap& map = GetFriendlyNameMap();
    // Keys such as real.preset and vcodec--Real10 are looked up whole here, without a kind, like
    // any other key.
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"s", "Frame Size", "Set frame size (Width x Height)"},
        {"b", "Bitrate", "Set bitrate (in kbits/s)"},
        {"ab", "Audio Bitrate", "Set audio bitrate (in kbits/s)"},
        {"ar", "Sample Rate", "Set audio sampling rate (in Hz)"},
        {"ac", "Audio Channels", "Set number of audio channels"},
        {"vn", "Disable Video", "Disable Video"},
        {"an", "Disable Audio", "Disable Audio"},
        {"g", "Keyframe Interval", "Set the group of picture size"},
        {"vbrmode", "VBR Mode", "VBR Mode"},
        {"abufwin", "Audio Buffer Window", "Audio Buffer Window"},
        {"vbufwin", "Video Buffer Window", "Video Buffer Window"},
        {"secskeyframe", "Secs/Keyframe", "Secs/Keyframe"},
        {"usesmpte", "Use SMPTE", "Use SMPTE"},
        {"lang", "Language", "Language"},
        {"usesystemprofile", "Use System Profile", "Use System Profile"},
        {"profilename", "System Profile", "System Profile"},
        {"vmode", "Video Media Mode", "Video Media Mode"},
        {"amode", "Audio Media Mode", "Audio Media Mode"},
        {"usepreset", "Use RM Preset", "Use RM Preset"},
        {"preset", "Encoding Speed Preset",
         "How long the encoder works on each picture: a slower preset makes a smaller file of the "
         "same quality"},
        {"real.preset", "RM Preset", "RM Preset"},
        {"realmaxrate", "Max Bitrate", "Max Bitrate"},
        {"realavgrate", "Avg Bitrate", "Avg Bitrate"},
        {"vcodec--Real10", "Real Video 10", "Real Video 10"},
        {"vmode--SmoothestMotion", "Smoothest Motion", "Smoothest Motion"},
        {"vmode--SharpestImage", "Sharpest Image", "Sharpest Image"},
    };
    for (const auto& [key, caption, description] : rows) {
        EXPECT_EQ(map.GetCaption(key), caption) << key;
        EXPECT_EQ(map.GetDescription(key), description) << key;
    }
}

TEST(FriendlyNameMapTest, ShippedTableGivesEveryKeyACaptionAndDescriptionInBothSections) {
    const IniFile table(REELCAST_SOURCE_DIR "/data/resources/ItemsDict.ini");
    const QStringList keys = table.ReadSection("NAME_MAP");
    // Comparing the lists asks for the same keys in the same order in both sections, so a new
    // entry has to go to the same place in each.
    EXPECT_EQ(keys, table.ReadSection("NAME_DESC"));
    // The count and the two end keys are fixed: adding or removing an entry means changing the
    // number here too.
    EXPECT_EQ(keys.size(), 350);
    EXPECT_EQ(keys.front(), "f");
    EXPECT_EQ(keys.back(), "vmode--SharpestImage");
    const TFriendlyNameMap& map = GetFriendlyNameMap();
    EXPECT_EQ(map.Count(), keys.size());
    for (const QString& key : keys) {
        // GetCaption answers a missing key with the key itself, so a caption that differs proves
        // that the entry was found. An entry whose caption equals its key would fail here as well.
        EXPECT_NE(map.GetCaption(key), key) << key.toStdString();
        EXPECT_FALSE(map.GetDescription(key).isEmpty()) << key.toStdString();
    }
}

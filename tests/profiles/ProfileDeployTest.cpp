/*
 * Checks how the profile catalogue is read: a scrambled XML tree of categories, formats and
 * profiles. The tests scramble XML in memory, write it to a temporary folder, load it through
 * TProfileDeploy and compare the resulting tree or the refusal. A last test loads the shipped
 * catalogue and follows its entries to the profile files they name.
 */
#include <gtest/gtest.h>

#include "core/ScrambleKey.h"
#include "profiles/Profile.h"
#include "profiles/ProfileDeploy.h"
#include "support/TempDir.h"

using namespace reelcast;

namespace {

// XORs each byte with the key. Doing it twice with one key restores the input, so this produces
// what the loader undoes. The key parameter lets a test scramble with a key the loader does not
// use.
QByteArray Scramble(QByteArray bytes, unsigned char key = kScrambleKey) {
    for (char& b : bytes)
        b = static_cast<char>(static_cast<unsigned char>(b) ^ key);
    return bytes;
}

// Mixes complete entries with ones the loader has to pass over. A missing Formats or Profiles
// child drops the entry, whereas an empty Formats element keeps it. Elements with other names and
// a second Category element are ignored.
const QByteArray kCatalogue =
    "<?xml version='1.0'?>"
    "<ProfileDeploy FormatButtonWidth='96' ProfileIconHeight='32'>"
    "<Category>"
    "  <CategoryInfo Caption='Skipped: no Formats'/>"
    "  <CategoryInfo Caption='Video' IconFileName='v.png'><Formats>"
    "    <FormatInfo Caption='Skipped: no Profiles'/>"
    "    <FormatInfo Caption='MP4' IconFileName='mp4.png'><Profiles>"
    "      <ProfileInfo ProfileName='H.264' Ext='mp4' ProfileFile='a.xml' IconFileName='p.png' "
    "                   Desc='desc'/>"
    "      <Other ProfileName='skipped'/>"
    "      <ProfileInfo ProfileName='Second'/>"
    "    </Profiles></FormatInfo>"
    "    <Wrong Caption='skipped'><Profiles/></Wrong>"
    "  </Formats></CategoryInfo>"
    "  <CategoryInfo Caption='Empty'><Formats/></CategoryInfo>"
    "</Category>"
    "<Category><CategoryInfo Caption='Second Category element'><Formats/></CategoryInfo></Category>"
    "</ProfileDeploy>";

}  // namespace

TEST(ProfileDeployTest, ReadsTheTreeAndSkipsIncompleteEntries) {
    test::TempDir dir;
    TProfileDeploy deploy;
    ASSERT_TRUE(deploy.LoadFromFile(dir.Write("RCDeploy.xpf", Scramble(kCatalogue))));
    // Of the four CategoryInfo elements, Video and Empty remain: one lacks Formats and one sits in
    // the second Category element.
    ASSERT_EQ(deploy.Categories.size(), 2u);
    const TCategoryInfo& video = deploy.Categories[0];
    EXPECT_EQ(video.Caption, "Video");
    EXPECT_EQ(video.IconFileName, "v.png");
    ASSERT_EQ(video.Formats.size(), 1u);
    const TFormatInfo& mp4 = video.Formats[0];
    EXPECT_EQ(mp4.Caption, "MP4");
    // H.264 and Second count, the Other element does not. Second carries nothing but a name, so a
    // missing Ext is read as empty and does not drop the entry.
    ASSERT_EQ(mp4.Profiles.size(), 2u);
    const TProfileInfo& p = mp4.Profiles[0];
    EXPECT_EQ(p.ProfileName, "H.264");
    EXPECT_EQ(p.Ext, "mp4");
    EXPECT_EQ(p.ProfileFile, "a.xml");
    EXPECT_EQ(p.IconFileName, "p.png");
    EXPECT_EQ(p.Desc, "desc");
    EXPECT_EQ(mp4.Profiles[1].ProfileName, "Second");
    EXPECT_TRUE(mp4.Profiles[1].Ext.isEmpty());
    EXPECT_EQ(deploy.Categories[1].Caption, "Empty");
    EXPECT_TRUE(deploy.Categories[1].Formats.empty());

    EXPECT_EQ(deploy.CategoryButtonWidth, 180);  // absent: the default
    EXPECT_EQ(deploy.FormatButtonWidth, 96);
    EXPECT_EQ(deploy.ProfileIconHeight, 32);
    EXPECT_EQ(deploy.CategoryIconWidth, 0);
}

TEST(ProfileDeployTest, LoadFailures) {
    test::TempDir dir;
    // The sizes cover trailing text (4x) and a value above the 32-bit limit of 2147483647
    // (3000000000). The wrong key differs from the right one in a single bit, and plain XML is
    // refused as well.
    const std::pair<const char*, QByteArray> cases[] = {
        {"other document element", Scramble("<Deploy><Category/></Deploy>")},
        {"no Category", Scramble("<ProfileDeploy/>")},
        {"size not a number",
         Scramble("<ProfileDeploy FormatIconWidth='4x'><Category/></ProfileDeploy>")},
        {"size too large",
         Scramble("<ProfileDeploy FormatIconWidth='3000000000'><Category/></ProfileDeploy>")},
        {"wrong key", Scramble(kCatalogue, kScrambleKey ^ 0x01)},
        {"not scrambled", kCatalogue},
        {"truncated", Scramble(kCatalogue.left(kCatalogue.size() / 2))},
        {"empty", ""},
    };
    // A refused file must leave no partial state behind, hence the checks on the categories and on
    // the size that two of the cases try to set.
    for (const auto& [why, bytes] : cases) {
        TProfileDeploy deploy;
        EXPECT_FALSE(deploy.LoadFromFile(dir.Write("c.xpf", bytes))) << why;
        EXPECT_TRUE(deploy.Categories.empty()) << why;
        EXPECT_EQ(deploy.FormatIconWidth, 0) << why;
    }
    TProfileDeploy deploy;
    EXPECT_FALSE(deploy.LoadFromFile(dir.File("missing.xpf")));
}

// The counterpart of the "no Category" failure: the element has to be there, but it may be empty.
TEST(ProfileDeployTest, EmptyCategorySucceeds) {
    test::TempDir dir;
    TProfileDeploy deploy;
    EXPECT_TRUE(deploy.LoadFromFile(
        dir.Write("c.xpf", Scramble("<ProfileDeploy><Category/></ProfileDeploy>"))));
    EXPECT_TRUE(deploy.Categories.empty());
}

// Extensions are held both in the catalogue and in each profile file, and the two have to agree.
// The inner checks use EXPECT so that one run lists each file that is wrong, while an empty level
// stops the test.
TEST(ProfileDeployTest, ShippedCatalogueNamesProfilesThatLoad) {
    TProfileDeploy deploy;
    ASSERT_TRUE(deploy.LoadFromFile(REELCAST_PROGRAM_DIR "/profiles/RCDeploy.xpf"));
    ASSERT_FALSE(deploy.Categories.empty());
    for (const TCategoryInfo& c : deploy.Categories) {
        ASSERT_FALSE(c.Formats.empty()) << c.Caption.toStdString();
        for (const TFormatInfo& f : c.Formats) {
            ASSERT_FALSE(f.Profiles.empty()) << f.Caption.toStdString();
            for (const TProfileInfo& entry : f.Profiles) {
                TProfile p;
                EXPECT_TRUE(p.LoadFromFile(REELCAST_PROGRAM_DIR "/profiles/" + entry.ProfileFile))
                    << entry.ProfileFile.toStdString();
                EXPECT_EQ(p.Ext, entry.Ext) << entry.ProfileFile.toStdString();
            }
        }
    }
}

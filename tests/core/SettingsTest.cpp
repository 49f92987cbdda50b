#include <gtest/gtest.h>

#include "core/IniFile.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/ShellHelpers.h"
#include "support/TempDir.h"

using namespace reelcast;

namespace {

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = ProductInfo();
        ProductInfo().ConfigFile = "Test.ini";
        SetProgramFolder(dir_.Path());
    }
    void TearDown() override {
        EXPECT_TRUE(SaveAndFreeSettings());
        ProductInfo() = saved_;
        SetProgramFolder({});
    }
    QString SettingsPath() const { return dir_.File("Test.ini"); }
    RCSettings& Load(const QByteArray& settingsText) {
        dir_.Write("Test.ini", settingsText);
        return GetSettings();
    }

    test::TempDir dir_;
    TProductInfo saved_;
};

}  // namespace

TEST_F(SettingsTest, NoFileGivesTheDefaults) {
    const RCSettings& s = GetSettings();
    const QString videos = GetPersonalFolder() + "/My Videos/";
    EXPECT_EQ(s.OutputFolder, videos);
    EXPECT_EQ(s.SnapshotFolder, videos + "Snapshot/");
    EXPECT_FALSE(s.Shutdown);
    EXPECT_TRUE(s.PreviewMovie);
    EXPECT_EQ(s.UsingDecodingMode, TUsingDecodingMode::Automatic);
    EXPECT_EQ(&GetSettings(), &s);
}

TEST_F(SettingsTest, DefaultOutputFolderComesFromTheProductInformation) {
    ProductInfo().DefaultOutputFolder = "Converted";
    EXPECT_EQ(GetSettings().OutputFolder, GetPersonalFolder() + "/Converted/");
}

TEST_F(SettingsTest, FoldersAlwaysEndInASlash) {
    const RCSettings& s = Load("[Settings]\nOutputFolder=/data/out\nSnapshotFolder=\n");
    EXPECT_EQ(s.OutputFolder, "/data/out/");
    EXPECT_EQ(s.SnapshotFolder, "/");
}

struct ModeCase {
    const char* stored;
    int expected;
};

class DecodingModeTest : public SettingsTest, public ::testing::WithParamInterface<ModeCase> {};

// A mode that names none (every file would be unreadable) is the default's.
TEST_P(DecodingModeTest, ReadsAModeOrTheDefault) {
    const QByteArray text = QByteArray("[settings]\nusingdecodingmode=") + GetParam().stored + "\n";
    EXPECT_EQ(static_cast<int>(Load(text).UsingDecodingMode), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodingModeTest,
                         ::testing::Values(ModeCase{"2", 2}, ModeCase{"auto", 0}, ModeCase{"", 0},
                                           ModeCase{"300", 0}, ModeCase{"-1", 0}, ModeCase{"3", 0},
                                           ModeCase{"1.5", 0}));

TEST_F(SettingsTest, SavingWritesTheFiveFieldsAndKeepsOtherKeys) {
    RCSettings& s = Load("[FormatIndex]\nLastCatalogIndex=3\n[Settings]\nUsingDecodingMode=1\n");
    s.OutputFolder = "/videos/";
    s.Shutdown = true;
    s.PreviewMovie = false;
    s.UsingDecodingMode = TUsingDecodingMode::DirectShowOnly;
    EXPECT_TRUE(SaveAndFreeSettings());

    const IniFile ini(SettingsPath());
    EXPECT_EQ(ini.ReadString("Settings", "OutputFolder", ""), "/videos/");
    EXPECT_EQ(ini.ReadString("Settings", "SnapshotFolder", ""),
              GetPersonalFolder() + "/My Videos/Snapshot/");
    EXPECT_EQ(ini.ReadString("Settings", "Shutdown", ""), "1");
    EXPECT_EQ(ini.ReadString("Settings", "PreviewMovie", ""), "0");
    EXPECT_EQ(ini.ReadString("Settings", "UsingDecodingMode", ""), "2");
    EXPECT_EQ(ini.ReadInteger("FormatIndex", "LastCatalogIndex", 0), 3);

    // A new instance reads what was saved.
    EXPECT_EQ(GetSettings().UsingDecodingMode, TUsingDecodingMode::DirectShowOnly);
    EXPECT_TRUE(GetSettings().Shutdown);
}

TEST_F(SettingsTest, ChangesReachTheFileOnlyWhenSaved) {
    Load("[Settings]\nUsingDecodingMode=1\n");
    GetSettings().UsingDecodingMode = TUsingDecodingMode::DirectShowOnly;
    EXPECT_EQ(IniFile(SettingsPath()).ReadInteger("Settings", "UsingDecodingMode", 0), 1);
}

TEST_F(SettingsTest, SavingWithoutAnInstanceWritesNothing) {
    EXPECT_TRUE(SaveAndFreeSettings());
    EXPECT_FALSE(QFileInfo::exists(SettingsPath()));
}

// An installed program folder may be writable (by root, or in a prefix of one's own); the
// settings still go to the user's configuration folder, and are read back from there.
TEST_F(SettingsTest, AnInstalledProgramKeepsTheSettingsInTheUsersFolder) {
    test::TempDir config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.Path().toUtf8());
    dir_.Write(kInstallationMarker, "");
    EXPECT_EQ(GetSettingsFilePath(), config.File("Reelcast/Test.ini"));
    GetSettings().UsingDecodingMode = TUsingDecodingMode::BuiltInOnly;
    EXPECT_TRUE(SaveAndFreeSettings());
    EXPECT_FALSE(QFileInfo::exists(SettingsPath()));
    EXPECT_EQ(
        IniFile(config.File("Reelcast/Test.ini")).ReadInteger("Settings", "UsingDecodingMode", 0),
        1);
    EXPECT_EQ(GetSettings().UsingDecodingMode, TUsingDecodingMode::BuiltInOnly);
    EXPECT_TRUE(SaveAndFreeSettings());
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST(SettingsPathTest, BesideTheProgramUnlessItsFolderCannotBeWritten) {
    EXPECT_EQ(ChooseSettingsFilePath("/opt/reelcast/", true, "/home/u/.config/Reelcast/", "R.ini"),
              "/opt/reelcast/R.ini");
    EXPECT_EQ(ChooseSettingsFilePath("/opt/reelcast/", false, "/home/u/.config/Reelcast", "R.ini"),
              "/home/u/.config/Reelcast/R.ini");
}

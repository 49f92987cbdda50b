/*
 * Follows the settings through their life: GetSettings creates one shared instance from the file
 * when there is none, callers change its fields, and SaveAndFreeSettings writes the file and drops
 * the instance so that the next GetSettings reads anew. The file's path depends on the product
 * information, the program folder and whether a package manager owns that folder, so these must be
 * set before the first GetSettings. Other tests cover values that cannot be used, hostile folder
 * names, linked files and the choice between the program's folder and the user's.
 */
#include <gtest/gtest.h>

#include "core/IniFile.h"
#include "core/Installation.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/ShellHelpers.h"
#include "support/FreshHome.h"
#include "support/TempDir.h"

using namespace reelcast;

namespace {

// Gives each test its own program folder with Test.ini as the settings file. The product
// information and the program folder are global, so both are put back afterwards.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = ProductInfo();
        ProductInfo().ConfigFile = "Test.ini";
        SetProgramFolder(dir_.Path());
    }
    void TearDown() override {
        // Comes first, while the settings path still leads into dir_. It also frees the instance,
        // which would otherwise carry this test's values into the next one.
        EXPECT_TRUE(SaveAndFreeSettings());
        ProductInfo() = saved_;
        SetProgramFolder({});
    }
    QString SettingsPath() const { return dir_.File("Test.ini"); }
    // The text takes effect only when no instance exists; otherwise GetSettings returns the old
    // one and the new file is not read. The returned reference ends with the next
    // SaveAndFreeSettings.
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
    EXPECT_TRUE(s.VerifyOutputs);
    // Repeated calls must return the same object, or changes made through one reference would be
    // lost to the others.
    EXPECT_EQ(&GetSettings(), &s);
}

TEST_F(SettingsTest, OutputsAreVerifiedUnlessTheFileSaysNot) {
    EXPECT_FALSE(Load("[Settings]\nVerifyOutputs=0\n").VerifyOutputs);
    GetSettings().VerifyOutputs = true;
    EXPECT_TRUE(SaveAndFreeSettings());
    // The fallback is empty, so "1" can only come from the file: the value is written out even
    // though it equals the default.
    EXPECT_EQ(IniFile(SettingsPath()).ReadString("Settings", "VerifyOutputs", ""), "1");
    EXPECT_TRUE(GetSettings().VerifyOutputs);
}

TEST_F(SettingsTest, DefaultOutputFolderComesFromTheProductInformation) {
    // Has to happen before the first GetSettings, because the default folder is worked out when
    // the instance is created.
    ProductInfo().DefaultOutputFolder = "Converted";
    EXPECT_EQ(GetSettings().OutputFolder, GetPersonalFolder() + "/Converted/");
}

TEST_F(SettingsTest, FoldersAlwaysEndInASlash) {
    // A slash is added to /data/out, and also to an empty value, which becomes "/" and not the
    // default folder.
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
    // Section and key are in lower case on purpose: names in the file are matched without regard
    // to case.
    const QByteArray text = QByteArray("[settings]\nusingdecodingmode=") + GetParam().stored + "\n";
    EXPECT_EQ(static_cast<int>(Load(text).UsingDecodingMode), GetParam().expected);
}

// ... and says so.
TEST_F(SettingsTest, AModeThatNamesNoneIsNoted) {
    const struct {
        const char* stored;
        bool noted;
    } cases[] = {{"1", false}, {"-1", true}, {"300", true}, {"auto", true}, {nullptr, false}};
    // A null stored value means that the key is absent. That is an ordinary case and gives the
    // default without a note; a value that is present but names no mode gives one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        // Drops the instance of the previous round, or Load would return it without reading the
        // new text. In the first round there is nothing to drop, which also counts as success.
        EXPECT_TRUE(SaveAndFreeSettings());
        const RCSettings& s =
            Load(c.stored ? QByteArray("[Settings]\nUsingDecodingMode=") + c.stored + "\n"
                          : QByteArray("[Settings]\n"));
        ASSERT_EQ(s.Notes.size(), c.noted ? 1 : 0);
        if (c.noted) {
            // The note must show both the value that was refused and the mode used in its place,
            // so the user can find the entry.
            EXPECT_TRUE(s.Notes[0].contains(QLatin1String(c.stored))) << s.Notes[0].toStdString();
            EXPECT_TRUE(s.Notes[0].contains("automatic")) << s.Notes[0].toStdString();
        }
    }
}

// Only 2 is taken as it stands. 3, 300 and -1 are numbers outside the modes, while auto, 1.5 and
// the empty text are not whole numbers; these become 0, the automatic mode.
INSTANTIATE_TEST_SUITE_P(Cases, DecodingModeTest,
                         ::testing::Values(ModeCase{"2", 2}, ModeCase{"auto", 0}, ModeCase{"", 0},
                                           ModeCase{"300", 0}, ModeCase{"-1", 0}, ModeCase{"3", 0},
                                           ModeCase{"1.5", 0}));

// Saving changes the settings' own keys and leaves the rest of the file, so LastCatalogIndex in
// another section is still 3. SnapshotFolder was never set here, yet its default is written out
// too.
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

// A folder may have any name; saved and read again, every setting is what it was.
TEST_F(SettingsTest, HostileFolderNamesRoundTripWithTheKeysAfterThem) {
    // Each name would damage a plainly written INI line in its own way. The second, written raw,
    // would end its line and go on with a section that sets Shutdown=1 and mode 7; others try
    // outer spaces, backslashes, the INI's own signs and quotes.
    const QString names[] = {
        "/videos/two\nlines/", "/x/\n[Settings]\nShutdown=1\nUsingDecodingMode=7",
        " /lead and trail/ ",  "/back\\slash\\",
        "/a=b;c[d]/",          QString::fromUtf8("/vidéos/映画/"),
        "\"/quoted/\"",
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        RCSettings& s = GetSettings();
        // The added slash means the rule that folders end in one has nothing to change, so the
        // value read back must equal this exactly, doubled slash included.
        s.OutputFolder = name + u'/';
        s.SnapshotFolder = name + "/shots/";
        s.Shutdown = false;
        s.PreviewMovie = false;
        s.UsingDecodingMode = TUsingDecodingMode::BuiltInOnly;
        ASSERT_TRUE(SaveAndFreeSettings());
        const RCSettings& again = GetSettings();
        EXPECT_EQ(again.OutputFolder, name + u'/');
        EXPECT_EQ(again.SnapshotFolder, name + "/shots/");
        EXPECT_FALSE(again.Shutdown);
        EXPECT_FALSE(again.PreviewMovie);
        EXPECT_EQ(again.UsingDecodingMode, TUsingDecodingMode::BuiltInOnly);
        EXPECT_TRUE(again.Notes.isEmpty());
        // A line break that got through could have opened another section. A single section shows
        // that the names stayed inside their values.
        EXPECT_EQ(IniFile(SettingsPath()).ReadSections(), QStringList{"Settings"});
        ASSERT_TRUE(SaveAndFreeSettings());
    }
}

// A settings file that is a link is replaced by a file of its own; its target stays as it was.
TEST_F(SettingsTest, ALinkedSettingsFileIsReplacedNotWrittenThrough) {
    test::TempDir elsewhere;
    const QByteArray theirs = "[Settings]\nOutputFolder=/theirs/\n";
    const QString target = elsewhere.Write("victim.ini", theirs);
    // The link has to exist before the first GetSettings, so that reading goes through it and only
    // saving replaces it.
    ASSERT_TRUE(QFile::link(target, SettingsPath()));
    GetSettings().OutputFolder = "/mine/";
    ASSERT_TRUE(SaveAndFreeSettings());
    EXPECT_EQ(test::TempDir::Read(target), theirs);
    EXPECT_FALSE(QFileInfo(SettingsPath()).isSymLink());
    EXPECT_EQ(GetSettings().OutputFolder, "/mine/");
}

TEST_F(SettingsTest, ChangesReachTheFileOnlyWhenSaved) {
    Load("[Settings]\nUsingDecodingMode=1\n");
    GetSettings().UsingDecodingMode = TUsingDecodingMode::DirectShowOnly;
    // The instance already holds 2 while the file still says 1. Reading the file directly, not
    // through GetSettings, is what shows the difference.
    EXPECT_EQ(IniFile(SettingsPath()).ReadInteger("Settings", "UsingDecodingMode", 0), 1);
}

TEST_F(SettingsTest, SavingWithoutAnInstanceWritesNothing) {
    // With no instance there is nothing to save, so the call succeeds and must not create a file
    // of defaults.
    EXPECT_TRUE(SaveAndFreeSettings());
    EXPECT_FALSE(QFileInfo::exists(SettingsPath()));
}

// An installed program folder may be writable (by root, or in a prefix of one's own); the
// settings still go to the user's configuration folder, and are read back from there.
TEST_F(SettingsTest, AnInstalledProgramKeepsTheSettingsInTheUsersFolder) {
    test::TempDir config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.Path().toUtf8());
    // The marker is an empty file; its presence alone makes this folder an installed one.
    dir_.Write(kInstallationMarker, "");
    EXPECT_EQ(GetSettingsFilePath(), config.File("Reelcast/Test.ini"));
    GetSettings().UsingDecodingMode = TUsingDecodingMode::BuiltInOnly;
    EXPECT_TRUE(SaveAndFreeSettings());
    EXPECT_FALSE(QFileInfo::exists(SettingsPath()));
    EXPECT_EQ(
        IniFile(config.File("Reelcast/Test.ini")).ReadInteger("Settings", "UsingDecodingMode", 0),
        1);
    EXPECT_EQ(GetSettings().UsingDecodingMode, TUsingDecodingMode::BuiltInOnly);
    // Frees the instance while XDG_CONFIG_HOME still points at the temporary folder. TearDown then
    // finds none to save once the variable has its old value again.
    EXPECT_TRUE(SaveAndFreeSettings());
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

// The function is told whether the program's folder can be written and looks at no disk, so the
// paths need not exist. A slash missing from the user's folder is added: .config/Reelcast and
// R.ini give .config/Reelcast/R.ini.
TEST(SettingsPathTest, BesideTheProgramUnlessItsFolderCannotBeWritten) {
    EXPECT_EQ(ChooseSettingsFilePath("/opt/reelcast/", true, "/home/u/.config/Reelcast/", "R.ini"),
              "/opt/reelcast/R.ini");
    EXPECT_EQ(ChooseSettingsFilePath("/opt/reelcast/", false, "/home/u/.config/Reelcast", "R.ini"),
              "/home/u/.config/Reelcast/R.ini");
}

// The package manager owns a folder that holds the installation marker, or one in /usr outside
// /usr/local, whoever can write it; every other folder is a build tree's or an unpacked copy's.
TEST(InstallationTest, ThePackageManagerOwnsMarkedFoldersAndTheDistributionsTree) {
    // The path is compared by whole folder names from the root, so /usrlib and /srv/usr/lib are
    // not in /usr, and a missing final slash makes no difference. The marker outweighs the place:
    // /usr/local/lib/reelcast/ is packaged with it and not without.
    const struct {
        const char* folder;
        bool marker;
        bool packaged;
    } cases[] = {
        {"/usr/lib/reelcast/", false, true},      {"/usr/lib/reelcast", false, true},
        {"/usr/share/games/rc/", false, true},    {"/usr/local/lib/reelcast/", false, false},
        {"/usr/local/lib/reelcast/", true, true}, {"/opt/reelcast/", false, false},
        {"/home/u/src/build/bin/", false, false}, {"/home/u/prefix/lib/reelcast/", true, true},
        {"/usrlib/reelcast/", false, false},      {"/srv/usr/lib/reelcast/", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackageOwnsFolder(c.folder, c.marker), c.packaged)
            << c.folder << (c.marker ? " with" : " without") << " the marker";

    test::TempDir dir;
    EXPECT_FALSE(IsPackageInstallation(dir.Path()));
    // User files may lie beside the program exactly when no package owns the folder, so both
    // answers turn over once the marker is written.
    EXPECT_TRUE(UserFilesBesideProgram(dir.Path()));
    dir.Write(kInstallationMarker, "");
    EXPECT_TRUE(IsPackageInstallation(dir.Path()));
    EXPECT_FALSE(UserFilesBesideProgram(dir.Path()));
    // The folder is judged by where it really is: /proc/self/exe names no link either.
    test::TempDir links;
    // There is no marker in the linked folder. Only resolving the link to /usr/lib can give true.
    ASSERT_TRUE(QFile::link("/usr/lib", links.File("lib")));
    EXPECT_TRUE(IsPackageInstallation(links.File("lib/")));
}

// What the user edits goes to the user's configuration folder, $XDG_CONFIG_HOME/Reelcast/.
TEST(InstallationTest, TheUsersFolderFollowsXdgConfigHome) {
    // Has to live until the check is done, as the expected folder lies inside this temporary home.
    const test::FreshHome home;
    EXPECT_EQ(UserConfigFolder(), home.File(".config/Reelcast/"));
}

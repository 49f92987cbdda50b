/*
 * Reads product information from an INI file, plain or scrambled, into TProductInfo and checks
 * which fields change. A key that is absent leaves its field alone, so defaults survive partial,
 * empty and garbled files, and only a file that cannot be read makes the load fail. The fixture
 * points TMPDIR at a private folder, which lets the tests show that loading neither leaves, writes
 * nor reads anything there. Two tests look at where the product file is searched for and at the
 * one that ships with the program.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/ScrambleKey.h"
#include "support/TempDir.h"

using namespace reelcast;

namespace {

// XOR with the same key undoes itself, so this one function makes the scrambled form that the
// loader turns back. The cast to unsigned char keeps bytes above 127 from being sign-extended
// before the XOR.
QByteArray Scramble(QByteArray bytes) {
    for (char& b : bytes)
        b = static_cast<char>(static_cast<unsigned char>(b) ^ kScrambleKey);
    return bytes;
}

class ProductInfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The old value is kept because the environment belongs to the whole test process, and
        // later tests would inherit the change.
        oldTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp_.Path().toUtf8());
    }
    void TearDown() override { qputenv("TMPDIR", oldTmp_); }
    int TempFileCount() const { return QDir(tmp_.Path()).entryList(QDir::Files).size(); }

    test::TempDir tmp_;
    test::TempDir data_;
    QByteArray oldTmp_;
};

// The keys are spelled as the members are, ProdcutURL included; a key spelled differently would
// not reach its field. Values differ from the defaults tested below, such as 9.1.2 against 3.5.0,
// so a field that was never read shows up.
const QByteArray kFull =
    "[Environment]\n"
    "ApplicationName=Clipper\nApplicationVersion=9.1.2\nApplicationBuild=20260101\n"
    "HelpFile=help.html\nApplicationIcon=clip.png\nSupportURL=mailto:a@b\nProdcutURL=p\n"
    "WebSiteURL=w\nWebUpdateControlFileURL=u\nShowPSPMenuItem=1\nSkinPath=Looks/\n"
    "DefaultOutputFolder=Clips\nConfigFile=Clipper.ini\nProfilePath=presets/\n"
    "UpdatePublicKey=a2V5\n";

}  // namespace

TEST_F(ProductInfoTest, ScrambledFileReadsEveryField) {
    TProductInfo info;
    // The second argument tells the loader whether to descramble the bytes first.
    ASSERT_TRUE(info.LoadProductInfo(data_.Write("RCVersion.xpf", Scramble(kFull)), true));
    EXPECT_EQ(info.ApplicationName, "Clipper");
    EXPECT_EQ(info.ApplicationVersion, "9.1.2");
    EXPECT_EQ(info.ApplicationBuild, "20260101");
    EXPECT_EQ(info.HelpFile, "help.html");
    EXPECT_EQ(info.ApplicationIcon, "clip.png");
    EXPECT_EQ(info.SupportURL, "mailto:a@b");
    EXPECT_EQ(info.ProdcutURL, "p");
    EXPECT_EQ(info.WebSiteURL, "w");
    EXPECT_EQ(info.WebUpdateControlFileURL, "u");
    EXPECT_EQ(info.UpdatePublicKey, "a2V5");
    EXPECT_TRUE(info.ShowPSPMenuItem);
    EXPECT_EQ(info.SkinPath, "Looks/");
    EXPECT_EQ(info.DefaultOutputFolder, "Clips");
    EXPECT_EQ(info.ConfigFile, "Clipper.ini");
    EXPECT_EQ(info.ProfilePath, "presets/");
    EXPECT_EQ(TempFileCount(), 0);
}

TEST_F(ProductInfoTest, OnlyApplicationNameKeepsEveryOtherDefault) {
    TProductInfo info;
    ASSERT_TRUE(info.LoadProductInfo(
        data_.Write("v.ini", "[Environment]\nApplicationName=Clipper\n"), false));
    // A fresh object supplies the defaults that are not spelled out here, so those values can
    // change without touching this test.
    TProductInfo expected;
    expected.ApplicationName = "Clipper";
    EXPECT_EQ(info.ApplicationVersion, "3.5.0");
    EXPECT_EQ(info.ApplicationBuild, expected.ApplicationBuild);
    EXPECT_EQ(info.SkinPath, "Skin/");
    EXPECT_EQ(info.ProfilePath, "profiles/");
    EXPECT_EQ(info.DefaultOutputFolder, "My Videos");
    EXPECT_EQ(info.ApplicationIcon, "AppIcon.ico");
    EXPECT_TRUE(info.ConfigFile.isEmpty());
    EXPECT_FALSE(info.ShowPSPMenuItem);
    EXPECT_EQ(info.WebSiteURL, expected.WebSiteURL);
}

TEST_F(ProductInfoTest, ReadingTwiceGivesTheSameFieldsAndLeavesNoTemporaryFile) {
    const QString path = data_.Write("v.ini", kFull);
    // Two separate objects, so the second load cannot look right merely because the first one
    // filled the fields.
    TProductInfo first, second;
    ASSERT_TRUE(first.LoadProductInfo(path, false));
    EXPECT_EQ(TempFileCount(), 0);
    ASSERT_TRUE(second.LoadProductInfo(path, false));
    EXPECT_EQ(TempFileCount(), 0);
    EXPECT_EQ(first.ApplicationName, second.ApplicationName);
    EXPECT_EQ(first.ConfigFile, second.ConfigFile);
    EXPECT_EQ(first.ShowPSPMenuItem, second.ShowPSPMenuItem);
}

TEST_F(ProductInfoTest, EmptyGarbledAndMissingFiles) {
    TProductInfo info;
    // A value that is neither the default nor the one in kFull: a reset would bring back the
    // default, and a file read by mistake would give Clipper.
    info.ApplicationName = "Before";
    // An empty file counts as read: success, with nothing changed. A missing file, below, is a
    // failure that also changes nothing.
    EXPECT_TRUE(info.LoadProductInfo(data_.Write("empty.xpf", ""), true));
    EXPECT_EQ(info.ApplicationName, "Before");

    EXPECT_FALSE(info.LoadProductInfo(data_.File("missing.xpf"), true));
    EXPECT_EQ(info.ApplicationName, "Before");

    // Plain text read as scrambled is garbage: nothing matches, nothing changes, nothing crashes.
    EXPECT_TRUE(info.LoadProductInfo(data_.Write("plain.xpf", kFull), true));
    EXPECT_EQ(info.ApplicationName, "Before");
    EXPECT_EQ(info.ApplicationVersion, "3.5.0");

    // A folder where the file should be is not a readable product file.
    QDir().mkpath(data_.File("folder.xpf"));
    EXPECT_FALSE(info.LoadProductInfo(data_.File("folder.xpf"), true));
}

// The product information holds the update key and address: it is descrambled in memory, so
// nothing another user plants or swaps in the shared temporary folder is written through or
// read back, and no temporary folder is needed at all.
TEST_F(ProductInfoTest, NothingInTheTemporaryFolderIsWrittenOrRead) {
    const QByteArray hostile = "[Environment]\nApplicationName=Evil\nUpdatePublicKey=ZXZpbA==\n";
    const QString victim = data_.Write("victim", "mine");
    // Plants the names Tmp000000 to Tmp000099. Each .ini holds false product data that would show
    // up if it were read, and each .tmp is a link to victim, whose contents would change if it
    // were written through.
    for (int i = 0; i < 100; ++i) {
        const QString name = QStringLiteral("Tmp%1").arg(i, 6, 10, QChar('0'));
        tmp_.Write(name + ".ini", hostile);
        ASSERT_TRUE(QFile::link(victim, tmp_.File(name + ".tmp")));
    }
    // Taken after the planting, so any file the load adds or removes makes the two lists differ.
    const QStringList before = QDir(tmp_.Path()).entryList(QDir::Files | QDir::System);
    TProductInfo info;
    ASSERT_TRUE(info.LoadProductInfo(data_.Write("RCVersion.xpf", Scramble(kFull)), true));
    EXPECT_EQ(info.ApplicationName, "Clipper");
    EXPECT_EQ(info.UpdatePublicKey, "a2V5");
    EXPECT_EQ(QDir(tmp_.Path()).entryList(QDir::Files | QDir::System), before);
    QFile mine(victim);
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "mine");

    // TMPDIR now names a folder that does not exist; a loader that needed a temporary file would
    // fail here. TearDown puts the variable back.
    qputenv("TMPDIR", (tmp_.Path() + "missing").toUtf8());
    TProductInfo without;
    ASSERT_TRUE(without.LoadProductInfo(data_.Write("v.ini", kFull), false));
    EXPECT_EQ(without.ApplicationName, "Clipper");
}

TEST_F(ProductInfoTest, ProductFileIsAlwaysLookedForUnderTheDefaultProfileFolder) {
    SetProgramFolder(data_.Path());
    // A copy, since ProductInfo returns the object shared by the whole program. It and the program
    // folder are restored at the end, or later tests would run with them.
    const TProductInfo saved = ProductInfo();
    ProductInfo().ProfilePath = "presets/";
    // ProfilePath is itself read from this file, so it cannot be what locates the file; the path
    // keeps the default profiles/ although the field says presets/.
    EXPECT_EQ(ProductInfoFilePath(), data_.Path() + "profiles/RCVersion.xpf");
    ProductInfo() = saved;
    SetProgramFolder({});
}

TEST_F(ProductInfoTest, ShippedProductFileNamesTheSettingsFile) {
    TProductInfo info;
    ASSERT_TRUE(info.LoadProductInfo(REELCAST_PROGRAM_DIR "/profiles/RCVersion.xpf", true));
    EXPECT_EQ(info.ApplicationName, "Reelcast");
    EXPECT_EQ(info.ConfigFile, "Reelcast.ini");
    EXPECT_EQ(info.ProfilePath, "profiles/");
    // Ties the product file to the files shipped with it: the icon it names has to exist in the
    // Images folder of the skin it names.
    EXPECT_TRUE(QFileInfo::exists(QString(REELCAST_PROGRAM_DIR "/") + info.SkinPath + "Images/" +
                                  info.ApplicationIcon));
}

/*
 * Runs the program's whole start-up sequence inside the test process, from reading the product
 * file to saving the settings at exit. Each test first fills a temporary program folder with the
 * files it needs, then runs the sequence with a hook that closes the main window once it is shown.
 * The exit code, the recorded messages, the number of windows shown and the files left behind tell
 * how it went. Product information and program folder are global to the process, so the fixture
 * resets them around each test.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QTimer>

#include "core/IniFile.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/ScrambleKey.h"
#include "support/FakeDesktop.h"
#include "support/FreshHome.h"
#include "support/ProgramJob.h"
#include "support/TempDir.h"
#include "ui/application/StartUp.h"
#include "ui/resources/ResourceForm.h"

using namespace reelcast;

namespace {

class StartUpTest : public ::testing::Test {
  protected:
    // The product information is put back to its defaults before the folder is set; values read by
    // an earlier test would otherwise show through where a product file leaves a key out.
    void SetUp() override {
        ProductInfo() = TProductInfo{};
        SetProgramFolder(dir_.Path());
    }
    void TearDown() override {
        ProductInfo() = TProductInfo{};
        SetProgramFolder({});
    }
    // Writes a file in the scrambled form the program reads, each byte XORed with the key. XOR
    // undoes itself, so the same step with the same key gives the text back. The text is taken by
    // value, so the caller's copy stays readable.
    void WriteScrambled(const QString& name, QByteArray text) {
        for (char& b : text)
            b = static_cast<char>(static_cast<unsigned char>(b) ^ kScrambleKey);
        dir_.Write(name, text);
    }
    // The default catalogue is the smallest one that loads, with no categories. Pass false to
    // leave it out, or to write another one in its place.
    void WriteProductFile(const QByteArray& text, bool withCatalogue = true) {
        WriteScrambled("profiles/RCVersion.xpf", text);
        if (withCatalogue)
            WriteScrambled("profiles/RCDeploy.xpf", "<ProfileDeploy><Category/></ProfileDeploy>");
    }
    // Runs the program; the main window closes itself as soon as it is shown.
    int Run(QString* title = nullptr) {
        StartUpHooks hooks;
        // Counts each window shown, so a test can tell a run that ended before the main window
        // from one that got that far.
        hooks.mainWindowShown = [this, title](QMainWindow& w) {
            ++shown_;
            if (title)
                *title = w.windowTitle();
            // The close is queued, not called directly: it takes effect once the event loop runs,
            // after the hook has returned to the start-up code.
            QTimer::singleShot(0, &w, &QMainWindow::close);
        };
        return RunStartUpSequence(*qApp, hooks);
    }

    // The task list and user folders of a new account, never the machine's own.
    test::FreshHome home_;
    test::TempDir dir_;
    test::FakeDesktop desktop_;
    int shown_ = 0;
};

}  // namespace

TEST_F(StartUpTest, MissingProductFileEndsWithInitializationError) {
    // The program folder is empty, so the run ends before any window, with -1 and a single
    // message.
    EXPECT_EQ(Run(), -1);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].caption, "Initialization error!");
    EXPECT_EQ(desktop_.messages[0].text,
              "Application failed to initialize properly, Please reinstall the application!");
    EXPECT_EQ(desktop_.messages[0].flags & mb::IconMask, mb::IconError);
    // Nothing built during the failed start may be left behind in the application that the next
    // tests share.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST_F(StartUpTest, RunsTheMainWindowAndSavesTheSettingsAtExit) {
    // Both values can be seen afterwards: the name in the window title, the file name in the
    // program folder.
    WriteProductFile("[Environment]\nApplicationName=Clipper\nConfigFile=Clipper.ini\n");
    QString title;
    EXPECT_EQ(Run(&title), 0);
    EXPECT_EQ(title, "Clipper v3.5.0");
    EXPECT_TRUE(desktop_.messages.empty());
    EXPECT_FALSE(desktop_.busy);
    const IniFile settings(dir_.File("Clipper.ini"));
    EXPECT_TRUE(settings.ValueExists("Settings", "OutputFolder"));
    // The default of -1 differs from the expected 0, so a missing key cannot pass for a saved one.
    EXPECT_EQ(settings.ReadInteger("Settings", "UsingDecodingMode", -1), 0);
}

TEST_F(StartUpTest, SettingsThatCannotBeSavedAtExitAreReported) {
    WriteProductFile("[Environment]\nApplicationName=Clipper\nConfigFile=Clipper.ini\n");
    // A folder of the same name cannot be opened as a file, so saving fails whatever rights the
    // user has.
    ASSERT_TRUE(QDir().mkdir(dir_.File("Clipper.ini")));  // in the way of the settings file
    // Failing to save is reported by a message only; the run still counts as a normal end.
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(shown_, 1);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].caption, "Clipper");
    EXPECT_EQ(
        desktop_.messages[0].text,
        QStringLiteral("The settings could not be saved to \"%1\".").arg(dir_.File("Clipper.ini")));
    EXPECT_EQ(desktop_.messages[0].flags & mb::IconMask, mb::IconWarning);
}

TEST_F(StartUpTest, UnreadableCatalogueShowsTheMessageAndEndsNormally) {
    // With the product file present and only the catalogue missing, the caption is the same as for
    // a missing product file, but the exit code is 0 and the settings are written.
    WriteProductFile("[Environment]\nConfigFile=R.ini\n", false);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(shown_, 0);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].caption, "Initialization error!");
    EXPECT_TRUE(QFile::exists(dir_.File("R.ini")));  // settings are still saved
}

TEST_F(StartUpTest, CatalogueIsReadFromTheProfileFolderOfTheProductFile) {
    // No catalogue is put in the usual profiles folder, so the main window can appear only if
    // ProfilePath was followed.
    WriteProductFile("[Environment]\nProfilePath=presets/\nConfigFile=R.ini\n", false);
    WriteScrambled("presets/RCDeploy.xpf",
                   "<ProfileDeploy><Category><CategoryInfo Caption='Moved'><Formats/>"
                   "</CategoryInfo></Category></ProfileDeploy>");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(shown_, 1);
    EXPECT_TRUE(desktop_.messages.empty());
}

TEST_F(StartUpTest, TheSharedLooksAreReadyBeforeTheMainWindowAndGoAfterIt) {
    WriteProductFile("[Environment]\nConfigFile=R.ini\n", false);
    WriteScrambled("profiles/RCDeploy.xpf",
                   "<ProfileDeploy CategoryIconWidth='24' CategoryIconHeight='24'><Category>"
                   "<CategoryInfo Caption='Video' IconFileName='video.png'><Formats/>"
                   "</CategoryInfo></Category></ProfileDeploy>");
    // Theme names the section to use, so the colour Window has to come from [Light].
    dir_.Write("Skin/Form.ini", "[Skin]\nTheme=Light\n[Light]\nWindow=#123456\n");
    // Eight pixels square on purpose: the 24 by 24 expected below can then come only from the
    // catalogue's icon size, not from the picture.
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QDir().mkpath(dir_.File("Skin/Icons"));
    QDir().mkpath(dir_.File("Skin/Images"));
    ASSERT_TRUE(picture.save(dir_.File("Skin/Icons/video.png")));
    ASSERT_TRUE(picture.save(dir_.File("Skin/Images/start.png")));

    // An ASSERT inside the hook leaves only the hook, and a hook that is not called checks
    // nothing. The flag is set after the last check and so catches both.
    bool checked = false;
    StartUpHooks hooks;
    hooks.mainWindowShown = [&](QMainWindow& w) {
        const TResourceForm* resources = ResourceForm();
        ASSERT_NE(resources, nullptr);
        EXPECT_EQ(resources->FormSkinData.Color("Window"), QColor("#123456"));
        EXPECT_EQ(resources->CatalogImageList.Size(), QSize(24, 24));
        EXPECT_EQ(resources->CategoryIconIndex("video.png"), 0);
        EXPECT_FALSE(resources->TasksListButtonImageList.IsEmpty(5));
        checked = true;
        QTimer::singleShot(0, &w, &QMainWindow::close);
    };
    EXPECT_EQ(RunStartUpSequence(*qApp, hooks), 0);
    EXPECT_TRUE(checked);
    // The shared resources exist only for the length of the run; the pointer is null again once
    // the sequence returns.
    EXPECT_EQ(ResourceForm(), nullptr);
}

// What an update killed half-way left beside the program folder is gone once the program has
// started.
TEST_F(StartUpTest, AKilledUpdatesStagingFolderIsRemovedAtStart) {
    WriteProductFile("[Environment]\nConfigFile=R.ini\n");
    const QString staging = test::KilledUpdateStaging(dir_.Path());
    // Both checks make sure the folder was there to begin with, or its absence after the run would
    // mean nothing.
    ASSERT_FALSE(staging.isEmpty());
    ASSERT_TRUE(QFileInfo(staging).isDir());
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(shown_, 1);
    EXPECT_FALSE(QFileInfo::exists(staging));
    QDir(staging).removeRecursively();  // should it have stayed, it goes now
}

// The shipped data files start the program. They are copied first: the program writes its
// settings beside them, and nothing may be written into the build's program folder.
TEST_F(StartUpTest, TheShippedProgramFolderStarts) {
    // The slash at the end belongs to the prefix, so cutting off its length leaves a relative path
    // such as profiles/AVI_MPEG4_MP3.xml.
    const QString shipped = QStringLiteral(REELCAST_PROGRAM_DIR) + u'/';
    ASSERT_TRUE(QFile::copy(shipped + "DecoderMode.cfg", dir_.File("DecoderMode.cfg")));
    for (const char* tree : {"profiles", "Skin"}) {
        QDirIterator it(shipped + tree, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString copy = dir_.File(file.mid(shipped.size()));
            // QFile::copy does not create folders, so the target's folder is made first.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()) && QFile::copy(file, copy));
        }
    }
    test::FreshHome home;
    QString title;
    EXPECT_EQ(Run(&title), 0);
    // Name and settings file now come from the shipped product file, not from one written by the
    // test.
    EXPECT_EQ(title, "Reelcast v3.5.0");
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_TRUE(QFileInfo::exists(dir_.File("Reelcast.ini")));
}

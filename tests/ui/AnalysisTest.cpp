/*
 * Runs the window that reads a list of videos one by one and removes the tasks whose file cannot
 * be read. Tasks builds the list, the form works on that same list, and Run shows the window and
 * pumps events until it closes itself; what is left in the list is then compared by source path.
 * Dialogs opened on the way are answered by handlers queued in modals_ before the loop is pumped.
 * The desktop_ member notes the window's labels as each file starts, through a pointer to the form
 * that has to be set before the window is shown. The last tests check the stream descriptions and
 * accessible names without such a run.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <optional>

#include "SlowFile.h"
#include "UiTest.h"
#include "backends/DecoderBase.h"
#include "backends/DecoderModeMap.h"
#include "core/IniFile.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "engine/ConvertTask.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/Media.h"
#include "support/TempDir.h"
#include "ui/analysis/AnalysisVideoInfoForm.h"
#include "ui/analysis/SelectStreamForm.h"
#include "ui/dialogs/LoadFailedListForm.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Notes what the window shows each time it starts reading a file (it shows the busy cursor then).
class ProgressDesktop : public FakeDesktop {
  public:
    void SetBusyCursor(CursorKind kind) override {
        FakeDesktop::SetBusyCursor(kind);
        // A cursor change before the pointer is set has no labels to read, so nothing is noted.
        if (!form)
            return;
        // The texts are copied at the moment of the call, so the window must have updated both
        // labels before it shows the busy cursor for a file.
        progress.append(form->findChild<QLabel*>("lblProgress")->text());
        files.append(form->findChild<QLabel*>("lblFileName")->text());
    }
    QWidget* form = nullptr;
    QStringList progress, files;
};

class AnalysisTest : public ::testing::Test {
  protected:
    using TaskList = TAnalysisVideoInfoForm::TaskList;

    void SetUp() override {
        ProductInfo() = TProductInfo{};
        ProductInfo().ConfigFile = "Reelcast.ini";
        SetProgramFolder(dir_.Path());
        // The decoder mode map is shared by the program, so each test starts from an empty one and
        // does not inherit a table.
        GetDecoderModeMap() = TDecoderModeMap{};
    }
    void TearDown() override {
        SetProgramFolder({});
        ProductInfo() = TProductInfo{};
    }
    static TaskList Tasks(const QStringList& paths) {
        TaskList tasks;
        for (const QString& path : paths)
            tasks.push_back(std::make_unique<TVideoConvertTask>(path));
        return tasks;
    }
    static QStringList Sources(const TaskList& tasks) {
        QStringList paths;
        for (const auto& task : tasks)
            paths.append(task->SourceFile);
        return paths;
    }
    // The file exists and is not empty, but its 4096 equal bytes hold no video, so it fails in the
    // reading and not for being missing.
    QString Broken() { return dir_.Write("broken.avi", QByteArray(4096, '\x5a')); }
    void SetMultiStreamsMethod(int value) {
        IniFile ini(dir_.File("Reelcast.ini"));
        ini.WriteInteger("LastSettings", "MultiStreamsMethod", value);
        // The window reads the settings from disk, so the value must be written out before the
        // window needs it.
        ASSERT_TRUE(ini.Flush());
    }
    // Shows the window without blocking and waits until it has closed itself.
    bool Run(TAnalysisVideoInfoForm& form) {
        // Set before show, so that the start of the first file is noted as well.
        desktop_.form = &form;
        form.show();
        return PumpUntil([&] { return !form.isVisible(); });
    }

    TempDir dir_;
    ProgressDesktop desktop_;
    ModalRecorder modals_;
};

}  // namespace

TEST_F(AnalysisTest, FiveFilesWithTheThirdUnreadable) {
    const QStringList files = {Fixture("clip.avi"), Fixture("clip.mp4"), Broken(),
                               Fixture("clip.mkv"), Fixture("clip.mpg")};
    TaskList tasks = Tasks(files);
    TAnalysisVideoInfoForm form(nullptr, tasks);
    QStringList listed;
    modals_.Queue([&](QDialog& dialog) {
        // The cast relies on the queued dialog being the failure list; the class name recorded in
        // modals_.shown is checked after the run.
        listed = static_cast<TLoadFailedListForm&>(dialog).Paths();
        return PressEscape(dialog);
    });
    ASSERT_TRUE(Run(form));

    // The unreadable third file takes part in the count and the gauge like the others, and only
    // the task list gets shorter.
    EXPECT_EQ(desktop_.progress, (QStringList{"1 / 5", "2 / 5", "3 / 5", "4 / 5", "5 / 5"}));
    EXPECT_EQ(desktop_.files, files);
    EXPECT_EQ(Sources(tasks), (QStringList{files[0], files[1], files[3], files[4]}));
    EXPECT_EQ(modals_.shown, QStringList{"TLoadFailedListForm"});
    EXPECT_EQ(listed, QStringList{files[2]});
    EXPECT_EQ(form.findChild<QProgressBar*>("Gauge")->value(), 5);
    EXPECT_FALSE(desktop_.busy);
    for (const auto& task : tasks) {
        EXPECT_EQ(task->VideoInfo.ok, 1);
        EXPECT_EQ(task->VideoInfo.Path(), task->SourceFile);
        EXPECT_NEAR(task->VideoInfo.duration, 3.0, 0.2);
    }
}

// The second file is slow to open: Cancel answers while it is being read; that file is finished,
// the ones after it are dropped, and the gauge still reaches its end.
TEST_F(AnalysisTest, CancelDuringTheSecondFile) {
    SlowFile slow("slow.mkv");
    const QStringList files = {Fixture("clip.avi"), slow.Path(), Fixture("clip.mp4"),
                               Fixture("clip.mkv"), Fixture("clip.mpg")};
    TaskList tasks = Tasks(files);
    TAnalysisVideoInfoForm form(nullptr, tasks);
    form.UseDecodingMode(
        TUsingDecodingMode::BuiltInOnly);  // only the built-in decoder opens the pipe
    // Run is not used here, because it would return only after the window has closed and the test
    // has to click in between.
    desktop_.form = &form;
    form.show();
    auto* cancel = form.findChild<QPushButton*>("btnCancel");
    // The second entry appears when the slow file begins, so from here on its read is under way
    // and blocked.
    ASSERT_TRUE(PumpUntil([&] { return desktop_.progress.size() == 2; }));

    cancel->click();
    EXPECT_TRUE(form.Cancelled());
    EXPECT_TRUE(form.isVisible());
    // Cancel removes nothing yet: the list keeps its five tasks while the second file is still
    // being read.
    EXPECT_EQ(tasks.size(), 5u);

    // The empty optional and the -1 show whether the handler below ran at all. It reads the button
    // and the gauge from inside the failure list, while the analysis window is still up in its
    // final state.
    std::optional<QString> buttonAtEnd;
    int gaugeAtEnd = -1;
    modals_.Queue([&](QDialog& dialog) {
        buttonAtEnd = cancel->text();
        gaugeAtEnd = form.findChild<QProgressBar*>("Gauge")->value();
        return PressEscape(dialog);
    });
    // Ends the blocked read, without which the window could not finish and close.
    ASSERT_TRUE(slow.Release());
    ASSERT_TRUE(PumpUntil([&] { return !form.isVisible(); }));

    // No "3 / 5" follows, so the files after the slow one were never started.
    EXPECT_EQ(desktop_.progress, (QStringList{"1 / 5", "2 / 5"}));
    // The slow file was read (as the empty file it turned out to be) and listed as failed.
    EXPECT_EQ(Sources(tasks), QStringList{files[0]});
    EXPECT_EQ(modals_.shown, QStringList{"TLoadFailedListForm"});
    EXPECT_EQ(buttonAtEnd, "Close");
    EXPECT_EQ(gaugeAtEnd, 5);
    // Cancelling still ends in Accepted, as the files read before it are kept.
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(AnalysisTest, SeveralStreamsAskTheUserUnlessTheSettingsTakeTheFirst) {
    struct Case {
        const char* fixture;
        // An empty optional stands for a settings file without the value.
        std::optional<int> method;
        bool asks;
    };
    // A missing value behaves like 1 and asks, while 0 takes the first stream silently. With a
    // single audio stream there is nothing to choose, so clip.mkv does not ask.
    const Case cases[] = {
        {"twoaudio.mkv", std::nullopt, true},
        {"twoaudio.mkv", 1, true},
        {"twoaudio.mkv", 0, false},
        {"clip.mkv", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " method " +
                     (c.method ? std::to_string(*c.method) : "missing"));
        // The cases share one folder. Without this, the last row would read the 0 written for the
        // row before it instead of a missing value.
        QFile::remove(dir_.File("Reelcast.ini"));
        if (c.method)
            SetMultiStreamsMethod(*c.method);
        TaskList tasks = Tasks({Fixture(c.fixture)});
        TAnalysisVideoInfoForm form(nullptr, tasks);
        QStringList audioLines;
        // The recorder also lives through all the cases, so names left from an earlier one would
        // spoil the comparison.
        modals_.shown.clear();
        if (c.asks) {
            // The handler runs inside Run, in the middle of the analysis, and fills audioLines for
            // the check further down.
            modals_.Queue([&](QDialog& dialog) {
                EXPECT_EQ(dialog.windowTitle(), "Select a video & audio stream ");
                EXPECT_EQ(dialog.findChild<QLabel*>("lblFileName")->toolTip(), Fixture(c.fixture));
                auto* audio = dialog.findChild<QComboBox*>("cbAudioStream");
                for (int i = 0; i < audio->count(); ++i)
                    audioLines.append(audio->itemText(i));
                audio->setCurrentIndex(1);
                return PressEscape(dialog);  // the choice holds however the dialog closes
            });
        }
        ASSERT_TRUE(Run(form));
        ASSERT_EQ(tasks.size(), 1u);
        EXPECT_EQ(modals_.shown, c.asks ? QStringList{"TSelectStreamForm"} : QStringList{});
        EXPECT_EQ(tasks[0]->VideoStream, 0);
        // Tasks count streams from 0 and the captions count from 1, so choosing "Audio Stream 2"
        // stores 1.
        EXPECT_EQ(tasks[0]->AudioStream, c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(audioLines,
                      (QStringList{"Audio Stream 1 : 44100 Hz, 2 channels, Audio Codec: mpeg4aac",
                                   "Audio Stream 2 : 22050 Hz, 1 channels, Audio Codec: vorbis"}));
        }
    }
}

// A file that crashes a GStreamer element as the graph opens it is listed as unreadable; the
// window and the other tasks live on.
TEST_F(AnalysisTest, AFileThatCrashesTheGraphIsListedAndTheOthersKept) {
    // The crashing file stands in the middle, so the file after it shows that reading goes on.
    const QStringList files = {Fixture("clip.mkv"), GraphCrashFixture(), Fixture("clip.avi")};
    TaskList tasks = Tasks(files);
    TAnalysisVideoInfoForm form(nullptr, tasks);
    // With the built-in decoder ruled out, the graph has to open each of the three files.
    form.UseDecodingMode(TUsingDecodingMode::DirectShowOnly);
    QStringList listed;
    modals_.Queue([&](QDialog& dialog) {
        listed = static_cast<TLoadFailedListForm&>(dialog).Paths();
        return PressEscape(dialog);
    });
    ASSERT_TRUE(Run(form));
    EXPECT_EQ(modals_.shown, QStringList{"TLoadFailedListForm"});
    EXPECT_EQ(listed, QStringList{files[1]});
    EXPECT_EQ(Sources(tasks), (QStringList{files[0], files[2]}));
    for (const auto& task : tasks) {
        EXPECT_EQ(task->VideoInfo.ok, 1);
        EXPECT_EQ(task->VideoInfo.decoderKind, TDecoderKind::DirectShow);
    }
}

TEST_F(AnalysisTest, TheForcedDecoderReadsOnTheWorkerToo) {
    TaskList tasks = Tasks({Fixture("clip.mkv"), Fixture("snow.mkv")});
    TAnalysisVideoInfoForm form(nullptr, tasks);
    form.UseDecodingMode(
        TUsingDecodingMode::DirectShowOnly);  // DirectShow only, which cannot read the "snow" video
    // The one call sets both the switch and the mode.
    EXPECT_TRUE(form.ForceDecoder);
    EXPECT_EQ(form.ForcedMode, DirectShowOnly);
    ASSERT_TRUE(Run(form));
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->VideoInfo.decoderKind, TDecoderKind::DirectShow);
    EXPECT_EQ(tasks[0]->VideoInfo.videoStreams[0].width, 320);
    // The snow video is dropped although the built-in decoder was never tried, so the forced mode
    // reached the reading itself. No answer was queued for the list this time.
    EXPECT_EQ(modals_.shown, QStringList{"TLoadFailedListForm"});
}

TEST_F(AnalysisTest, StreamLinesDescribeEveryStream) {
    TVideoInfoReader reader(Fixture("twoaudio.mkv"));
    ASSERT_TRUE(reader.ReadBuiltIn());
    // The aspect is set by hand so that the "(4 : 3)" in the text is known.
    reader.videoStreams[0].aspect_num = 4;
    reader.videoStreams[0].aspect_den = 3;
    // Exactly 32 characters are copied, without the literal's closing zero, so the caption has to
    // stop at the field's size.
    std::memcpy(reader.videoStreams[0].codec, "0123456789abcdef0123456789abcdef", 32);  // no end
    EXPECT_EQ(VideoStreamLines(reader),
              QStringList{"Video Stream 1 : 320 x 240 (4 : 3), 25.000 fps, Video Codec: "
                          "0123456789abcdef0123456789abcdef"});
    reader.audioCount = 99;  // never read past the table
    // A count of 99 gives 16 lines, one for each entry the table has room for.
    EXPECT_EQ(AudioStreamLines(reader).size(), 16);
}

TEST_F(AnalysisTest, EveryControlHasAnAccessibleName) {
    TaskList none;
    TVideoInfoReader reader(Fixture("twoaudio.mkv"));
    ASSERT_TRUE(reader.ReadBuiltIn());
    TAnalysisVideoInfoForm analysis(nullptr, none);
    TSelectStreamForm streams(nullptr, reader);
    // The two windows have different types, so the list's element type is spelled out; a bare
    // braced list could not be deduced.
    for (QDialog* window : std::initializer_list<QDialog*>{&analysis, &streams}) {
        window->show();
        EXPECT_EQ(UnnamedControls(window), QStringList{}) << ClassName(*window).toStdString();
        window->hide();
    }
}

/*
 * Drives the settings frame's preview through its widgets, with a real three-second clip and a
 * desktop that records messages and folder requests instead of showing them. The fixture shows one
 * task in the frame; each test then finds buttons, slider and menu entries by name or text, clicks
 * them and reads back the frame, the files written or the recorded messages. Playback runs on the
 * event loop, so tests pump it until a condition holds or a time limit passes. Task, settings and
 * frame are shared by the helpers, and a task must be shown before Play is clicked.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

#include "UiTest.h"
#include "core/Settings.h"
#include "core/ShellHelpers.h"
#include "engine/Conversion.h"
#include "engine/ConvertTask.h"
#include "engine/Playback.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/Media.h"
#include "support/TempDir.h"
#include "ui/preview/ImageView.h"
#include "ui/settingsframe/SettingsFrame.h"

using namespace reelcast;

namespace {

// The frame showing a task of a real source, as the main window shows the focused task.
class SettingsPreviewTest : public ::testing::Test {
  protected:
    // The source is read first because the frame shows its duration. The output name matters too:
    // snapshots take their base name, holiday, from it. If the read fails, gtest skips the test
    // body but still calls TearDown.
    void SetUp() override {
        ASSERT_TRUE(task_.VideoInfo.Read(true, BuiltInOnly));
        task_.OutputFile = QStringLiteral("/videos/out/holiday.mp4");
        GetSettings().SnapshotFolder = dir_.File("shots/");
        frame_.resize(443, 560);
        frame_.show();
        frame_.ShowTask(&task_);
    }
    // Takes the task out of the frame while both still exist, whatever state the test left the
    // preview in.
    void TearDown() override { frame_.ShowTask(nullptr); }

    // Most controls asked for are tool buttons, hence the default type. A missing name is reported
    // but does not stop the test, and the caller gets null.
    template <typename T = QToolButton>
    T* Control(const char* name) {
        T* w = frame_.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    TImageView* View() { return Control<TImageView>("PreviewImage"); }
    // Plays until the view has shown pictures.
    bool PlayUntilPictures() {
        // Counts from the present number, so it also works after an earlier playback. Play is a
        // toggle: call this only while nothing is playing, or the click pauses instead.
        const int before = View()->PicturesShown();
        Control("btnPlay")->click();
        return test::PumpUntil([&] { return View()->PicturesShown() >= before + 2; }, 30000);
    }
    QAction* MenuAction(const QString& text) {
        for (QAction* action : Control<QMenu>("SnapshotPopupMenu")->actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }

    // Declared first, so the fake desktop is in place before the frame is built and outlives it.
    test::FakeDesktop desktop_;
    test::TempDir dir_;
    TVideoConvertTask task_{test::Fixture("clip.mp4")};
    TSettingsFrame frame_;
};

}  // namespace

TEST_F(SettingsPreviewTest, PlaysPausesAndStops) {
    EXPECT_EQ(Control<QLabel>("lblTime")->text(), "00:00:00 / 00:00:03");
    EXPECT_FALSE(Control("btnStop")->isEnabled());
    EXPECT_FALSE(Control<QSlider>("TrackBar")->isEnabled());
    ASSERT_TRUE(PlayUntilPictures());
    EXPECT_TRUE(frame_.Playing());
    ASSERT_NE(frame_.Playback(), nullptr);
    EXPECT_TRUE(frame_.Playback()->Playing());
    EXPECT_TRUE(Control("btnStop")->isEnabled());
    EXPECT_TRUE(Control("btnSnapshot")->isEnabled());
    // A second click on Play pauses: the playback object stays, and Stop remains enabled.
    Control("btnPlay")->click();
    EXPECT_FALSE(frame_.Playing());
    EXPECT_TRUE(frame_.Playback()->Paused());
    EXPECT_TRUE(Control("btnStop")->isEnabled());
    // Dragging while paused does not seek.
    const double held = frame_.Playback()->Position();
    // The slider counts hundredths of a second, so 250 asks for 2.5 s; the position must stay
    // exactly where the pause left it.
    Control<QSlider>("TrackBar")->setValue(250);
    EXPECT_EQ(frame_.Playback()->Position(), held);
    Control("btnStop")->click();
    EXPECT_FALSE(frame_.Playing());
    EXPECT_EQ(Control<QSlider>("TrackBar")->value(), 0);
    EXPECT_FALSE(Control("btnStop")->isEnabled());
    EXPECT_EQ(frame_.Playback(), nullptr);  // the next start plays afresh
    EXPECT_TRUE(test::UnnamedControls(&frame_).isEmpty());
}

// Without a sound device the preview stays silent but keeps the source's pace: three seconds of
// source take about three seconds.
TEST_F(SettingsPreviewTest, EndOfSourceReturnsToIdle) {
    // Started before Play is clicked, so the measured time includes the start of playback. Only a
    // lower bound is checked, since a busy machine may take longer.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(PlayUntilPictures());
    auto* slider = Control<QSlider>("TrackBar");
    // Three seconds in hundredths.
    EXPECT_EQ(slider->maximum(), 300);
    // The slider must leave 0 first; otherwise finding it at 0 after the end would prove nothing.
    ASSERT_TRUE(test::PumpUntil([&] { return slider->value() > 0; }, 30000));
    ASSERT_TRUE(test::PumpUntil([&] { return !frame_.Playing(); }, 30000));
    EXPECT_GE(clock.elapsed(), 2500);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_FALSE(Control("btnStop")->isEnabled());
    EXPECT_EQ(frame_.Playback(), nullptr);
    EXPECT_EQ(Control<QLabel>("lblTime")->text(), "00:00:00 / 00:00:03");
}

TEST_F(SettingsPreviewTest, MuteIsImmediateAndUnmuteRestores) {
    ASSERT_TRUE(PlayUntilPictures());
    auto* mute = Control("btnMute");
    auto* volume = Control<QSlider>("tbVolume");
    // A value set by hand, so that finding 40 after unmuting shows the level was kept and not
    // reset to some default.
    volume->setValue(40);
    mute->click();
    EXPECT_EQ(mute->toolTip(), "Open Sound");
    EXPECT_EQ(mute->property("skin").toString(), "Muted");
    EXPECT_FALSE(volume->isEnabled());
    EXPECT_TRUE(frame_.Playback()->Playing());
    mute->click();
    EXPECT_EQ(mute->toolTip(), "Mute");
    EXPECT_TRUE(volume->isEnabled());
    EXPECT_EQ(volume->value(), 40);
    Control("btnStop")->click();
}

TEST_F(SettingsPreviewTest, SnapshotIsARealPictureNamedByTheTime) {
    ASSERT_TRUE(PlayUntilPictures());
    // Pausing holds the position still between reading the slider and taking the picture, so both
    // name the same second.
    Control("btnPlay")->click();  // pause
    const int at = Control<QSlider>("TrackBar")->value();
    Control("btnSnapshot")->click();
    // The slider value is cut down to whole seconds and padded to two digits: 120 gives 120 / 100
    // = 1, hence holiday_00_00_01.jpg. Hours and minutes can stay 00 because the clip lasts three
    // seconds.
    const QString jpeg = dir_.File(
        QStringLiteral("shots/holiday_00_00_%1.jpg").arg(at / 100, 2, 10, QLatin1Char('0')));
    ASSERT_TRUE(QFileInfo(jpeg).isFile()) << jpeg.toStdString();
    // Probing the file shows what was really encoded, which the extension alone would not.
    const test::ProbeResult probe = test::Probe(jpeg);
    ASSERT_TRUE(probe.ok);
    ASSERT_NE(probe.First("video"), nullptr);
    EXPECT_EQ(probe.First("video")->codec, "mjpeg");
    EXPECT_GT(probe.First("video")->width, 0);

    // The menu entry sets the format for later snapshots and takes none itself. Playback is still
    // paused, so the second file differs from the first only in its extension.
    MenuAction("Save as Bitmap File(*.bmp)")->trigger();
    Control("btnSnapshot")->click();
    const QString bmp = QString(jpeg).replace(".jpg", ".bmp");
    ASSERT_TRUE(QFileInfo(bmp).isFile());
    const test::ProbeResult bitmap = test::Probe(bmp);
    const test::ProbeStream* picture = bitmap.First("video");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->codec, "bmp");
    Control("btnStop")->click();
}

TEST_F(SettingsPreviewTest, SnapshotFolderMenu) {
    MenuAction("Open Snapshot Folder")->trigger();
    EXPECT_EQ(desktop_.shellOpened, QStringList({dir_.File("shots/")}));
    // The answer for the next folder dialog. It has no trailing slash and does not exist yet; the
    // setting gains the slash and the folder is made, parents included.
    desktop_.folderAnswers.push_back(dir_.File("new/deeper"));
    MenuAction("Change Snapshot Folder")->trigger();
    EXPECT_EQ(GetSettings().SnapshotFolder, dir_.File("new/deeper/"));
    EXPECT_TRUE(QFileInfo(dir_.File("new/deeper")).isDir());
    // Cancelled: nothing changes.
    MenuAction("Change Snapshot Folder")->trigger();
    // The one queued answer has been used up, so the dialog came back without a folder.
    EXPECT_EQ(GetSettings().SnapshotFolder, dir_.File("new/deeper/"));
    // One that cannot be made is told at once, and the folder in use stays.
    const QString file = dir_.Write("taken", "a file");
    // The parent of this path is a regular file, so no folder can be made beneath it.
    desktop_.folderAnswers.push_back(file + "/shots");
    MenuAction("Change Snapshot Folder")->trigger();
    EXPECT_EQ(GetSettings().SnapshotFolder, dir_.File("new/deeper/"));
    // Messages add up over the whole test, so a count of one also shows that the earlier change
    // and the cancelled dialog said nothing.
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text,
              QStringLiteral("Cannot create the folder %1/shots/: not a directory.").arg(file));
}

// Switching away from a task that is being converted leaves its run alone.
TEST_F(SettingsPreviewTest, StoppingThePreviewNeverEndsAConversion) {
    TProfile avi;
    ASSERT_TRUE(
        avi.LoadFromFile(QStringLiteral(REELCAST_PROGRAM_DIR "/profiles/AVI_MPEG4_MP3.xml")));
    task_.ApplyProfile(avi);
    // The conversion really writes its output, so the path from SetUp is replaced by one in the
    // temporary folder.
    task_.OutputFile = dir_.File("converted.avi");
    TConversion c(task_);
    bool finished = false;
    QObject::connect(&c, &TConversion::Finished, [&] { finished = true; });
    c.Start();
    ASSERT_TRUE(PlayUntilPictures());  // the preview plays meanwhile
    // The frame drops the task while the preview plays and the conversion is still using the same
    // task.
    frame_.ShowTask(nullptr);
    ASSERT_TRUE(test::PumpUntil([&] { return finished; }, 60000));
    EXPECT_EQ(c.Result(), TConvertResult::Finished);
    const test::ProbeResult probe = test::Probe(task_.OutputFile);
    ASSERT_TRUE(probe.ok);
    // A run cut short by the preview would leave a shorter file; half a second of slack allows for
    // frame and audio padding.
    EXPECT_NEAR(probe.duration, 3.0, 0.5);
}

// A source that went away since it was added cannot be played: the frame says so and stays idle.
TEST_F(SettingsPreviewTest, ASourceThatCannotPlaySaysSo) {
    // A copy is used because the source gets deleted, and the shared fixture must survive.
    const QString copy = dir_.File("gone.mp4");
    ASSERT_TRUE(QFile::copy(test::Fixture("clip.mp4"), copy));
    TVideoConvertTask gone(copy);
    // Read while the file still exists, so the frame gets a task that looks playable and only Play
    // meets the missing file.
    ASSERT_TRUE(gone.VideoInfo.Read(true, BuiltInOnly));
    frame_.ShowTask(&gone);
    ASSERT_TRUE(QFile::remove(copy));
    Control("btnPlay")->click();
    EXPECT_FALSE(frame_.Playing());
    EXPECT_EQ(frame_.Playback(), nullptr);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text, "Can not preview this video!");
    // The mask leaves only the icon bits, so the choice of buttons does not matter here.
    EXPECT_EQ(desktop_.messages[0].flags & mb::IconMask, mb::IconInformation);
    // The local task is destroyed when the body ends, before TearDown runs, so the frame must be
    // given another one here.
    frame_.ShowTask(&task_);
}

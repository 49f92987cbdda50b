/*
 * Drives a settings frame through its named child widgets and its grid, then reads back the values
 * held by the task or profile being edited. A button, list or grid edit ends up in an item of that
 * profile, and the same value decides which step is pressed and which list entry is current. The
 * frame is a fixture member, so it outlives the tasks a test makes locally. For that reason a test
 * hands the frame a null task before its own task goes out of scope. Some edits only change a grid
 * row, and these reach the profile when the task is switched or the current profile is asked for.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "SettingsFrameSupport.h"
#include "UiTest.h"
#include "engine/ConvertTask.h"
#include "support/FakeDesktop.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/QtPrint.h"
#include "support/TempDir.h"
#include "ui/settingsframe/QualityButton.h"
#include "ui/settingsframe/SettingsFrame.h"

using namespace reelcast;
using test::UserEdit;

namespace {

// Searches all descendants by object name, so the layout may change freely as long as the names
// stay. A missing child is reported by name without stopping the test, and null is returned. Most
// callers use the result at once, so the name has to exist.
template <typename T>
T* Find(QWidget& window, const QString& name) {
    T* child = window.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

class SettingsFrameTest : public ::testing::Test {
  protected:
    // Takes a step counted from 0, while the widget names count from 1: Step("VQ", 0) is btnVQ1
    // and Step("VQ", 4) is btnVQ5.
    QAbstractButton* Step(const char* row, int i) {
        return Find<QAbstractButton>(frame_, QStringLiteral("btn%1%2").arg(row).arg(i + 1));
    }
    // Gives the 0-based index of the first checked step of a row, or -1 when none of the five is
    // checked, so its result can be passed back to Step.
    int Pressed(const char* row) {
        for (int i = 0; i < 5; ++i)
            if (Step(row, i)->isChecked())
                return i;
        return -1;
    }
    void Click(const char* name) { Find<QAbstractButton>(frame_, name)->click(); }
    QComboBox* List(const char* name) { return Find<QComboBox>(frame_, name); }
    // A task of the shipped profile, as the main window makes them.
    std::unique_ptr<TVideoConvertTask> MakeTask(const char* profile) {
        auto task = std::make_unique<TVideoConvertTask>(QStringLiteral("/nowhere/clip.mp4"));
        // The loaded profile is a temporary destroyed at the end of this statement, so later
        // checks must read the values in task->Profile.
        task->ApplyProfile(*test::LoadShipped(profile));
        return task;
    }

    // Declared before the frame, so it is there when the frame is constructed and still there when
    // the frame is destroyed.
    test::FakeDesktop desktop_;
    TSettingsFrame frame_;
};

// Centre line of a control in its row.
int Centre(QWidget* w) {
    // Relative to the parent widget, and rounded down: y 10 with height 13 gives 16. Two results
    // can be compared only for widgets whose positions are measured from the same parent.
    return w->y() + w->height() / 2;
}

}  // namespace

TEST_F(SettingsFrameTest, EveryControlIsNamedAndTheFrameStartsSimple) {
    frame_.ShowProfileFile(test::ShippedProfile("MP4_H264_AAC.xml"));
    frame_.show();
    EXPECT_TRUE(test::UnnamedControls(&frame_).isEmpty())
        << test::UnnamedControls(&frame_).join(", ").toStdString();
    EXPECT_FALSE(frame_.CustomMode());
    EXPECT_EQ(Find<QLabel>(frame_, "lblProfileName")->text(), "MP4 Video (H.264 + AAC)");
    // Called directly instead of clicking the radio button, so the check of rbCustomMode below
    // shows that the button follows the mode as well.
    frame_.rbCustomModeClick();
    EXPECT_TRUE(test::UnnamedControls(&frame_).isEmpty());
    EXPECT_TRUE(Find<QRadioButton>(frame_, "rbCustomMode")->isChecked());
}

TEST_F(SettingsFrameTest, RowsArePlacedByHowManyTheProfileShows) {
    struct Case {
        bool video, audio, size, channels;
        std::vector<int> centres;  // of the rows shown, top to bottom
        bool enabled;
    };
    // The centres depend on how many rows are shown, not on which: one row sits at 55, two at 32
    // and 78, three at 24, 54 and 84. With no row wanted, all four stay in their full layout but
    // are disabled, as the first case expects.
    const Case cases[] = {
        {false, false, false, false, {16, 41, 66, 92}, false},
        {false, false, true, false, {55}, true},
        {true, false, false, true, {32, 78}, true},
        {true, true, true, false, {24, 54, 84}, true},
        {true, true, true, true, {16, 41, 66, 92}, true},
    };
    for (const Case& c : cases) {
        auto profile = test::LoadShipped("MP4_H264_AAC.xml");
        profile->VideoQuality = c.video;
        profile->AudioQuality = c.audio;
        profile->FrameSize = c.size;
        profile->Channels = c.channels;
        TVideoConvertTask task(QStringLiteral("/nowhere/a.mp4"));
        task.ApplyProfile(*profile);
        frame_.ShowTask(&task);
        frame_.show();
        std::vector<int> centres;
        // One disabled control among those shown turns this false, so true means that all of them
        // are enabled.
        bool enabled = true;
        // The middle button of each quality row stands for the whole row; the two lists stand for
        // theirs.
        for (const char* name : {"btnVQ3", "btnAQ3", "cbFrameSize", "cbChannels"}) {
            auto* w = Find<QWidget>(frame_, name);
            // isHidden tells only whether the control itself was hidden, whatever the state of its
            // parents, so it is the right question for which rows the frame chose to show.
            if (!w->isHidden()) {
                centres.push_back(Centre(w));
                enabled = enabled && w->isEnabled();
            }
        }
        EXPECT_EQ(centres, c.centres);
        EXPECT_EQ(enabled, c.enabled);
        // Every control of a row shares its centre line.
        if (!Find<QWidget>(frame_, "lblFrameSize")->isHidden()) {
            // One pixel of tolerance, because Centre rounds down and the label and the list may
            // differ in height by an odd number.
            EXPECT_NEAR(Centre(Find<QWidget>(frame_, "lblFrameSize")),
                        Centre(Find<QWidget>(frame_, "cbFrameSize")), 1);
        }
        // The task lives only for this round of the loop, so the frame has to let go of it here.
        frame_.ShowTask(nullptr);
    }
}

TEST_F(SettingsFrameTest, CustomFrameSizeOpensTheGridOnTheSizeRow) {
    auto task = MakeTask("MP4_H264_AAC.xml");
    frame_.ShowTask(task.get());
    QComboBox* sizes = List("cbFrameSize");
    EXPECT_EQ(sizes->itemText(sizes->count() - 1), "Custom...");
    EXPECT_EQ(sizes->currentText(), "Original");
    sizes->setCurrentIndex(2);  // 640x480
    EXPECT_EQ(task->Profile.FindItem("s")->Value, "640x480");
    // The last entry acts as a command: it opens custom mode with the size row focused. The checks
    // below make sure that its text is not stored as a size and that 640x480 stays in the task.
    sizes->setCurrentIndex(sizes->count() - 1);
    EXPECT_TRUE(frame_.CustomMode());
    ASSERT_NE(frame_.Grid()->FocusedRow(), nullptr);
    EXPECT_EQ(frame_.Grid()->FocusedRow()->Name, "s");
    EXPECT_EQ(task->Profile.FindItem("s")->Value, "640x480");
    // A typed size selects "Custom..." on the simple page.
    UserEdit(*frame_.Grid(), "s", "400x300");
    EXPECT_EQ(task->Profile.FindItem("s")->Value, "400x300");
    EXPECT_EQ(sizes->currentText(), "Custom...");
    // 320x240 is one of the list's own entries, so the simple page must leave "Custom..." and
    // select that entry again.
    UserEdit(*frame_.Grid(), "s", "320x240");
    EXPECT_EQ(sizes->currentText(), "320x240");
    frame_.ShowTask(nullptr);
}

TEST_F(SettingsFrameTest, QualityStepsWriteTheBitrateAndFollowTheGrid) {
    auto task = MakeTask("MP4_H264_AAC.xml");  // video 600,1000,1800,3000,5000
    frame_.ShowTask(task.get());
    EXPECT_EQ(Pressed("VQ"), 2);  // 1800
    EXPECT_EQ(Step("VQ", 0)->toolTip(), "Lowest: 600 kbps");
    Step("VQ", 0)->click();
    EXPECT_EQ(task->Profile.FindItem("b")->Value, "600");
    // One step up from the lowest: index 0 with 600 becomes index 1 with 1000.
    Click("btnVQ_Up");
    EXPECT_EQ(Pressed("VQ"), 1);
    EXPECT_EQ(task->Profile.FindItem("b")->Value, "1000");
    // "High" on "Highest" keeps it and writes the value again.
    Step("VQ", 4)->click();
    // 777 makes the rewrite visible. Without it the row would still hold the 5000 from the step
    // just clicked, and the check below would pass even if the label did nothing.
    frame_.Grid()->SetRowValue(frame_.Grid()->Row("b"), 777);
    auto* high = Find<TClickLabel>(frame_, "lblVQHigh");
    emit high->Clicked();
    EXPECT_EQ(Pressed("VQ"), 4);
    EXPECT_EQ(task->Profile.FindItem("b")->Value, "5000");
    // The grid moves the steps: 2999 is below "Higher".
    UserEdit(*frame_.Grid(), "b", 2999);
    // The pressed step is the highest one whose value does not exceed the bit rate: 1800 fits
    // under 2999 and 3000 does not, which gives index 2.
    EXPECT_EQ(Pressed("VQ"), 2);
    UserEdit(*frame_.Grid(), "ab", 20);
    // So low a rate still leaves the first step pressed; the row does not fall back to having
    // none.
    EXPECT_EQ(Pressed("AQ"), 0);
    Step("AQ", 3)->click();
    EXPECT_EQ(task->Profile.FindItem("ab")->Value, "160");
    frame_.ShowTask(nullptr);
}

// A constant-quality profile shows its quality number and steps through quality numbers, the
// bit rate kept in step for the estimate; choosing an average bit rate brings the bit rate back.
TEST_F(SettingsFrameTest, RateControlPicksTheRowAndTheStepsFollowIt) {
    auto task = MakeTask("WEBM_AV1_OPUS.xml");  // quality 44,40,35,30,26; 300..3000 kbps
    frame_.ShowTask(task.get());
    TSettingsGrid& grid = *frame_.Grid();
    // Looks at the row's own hidden flag in the view and not at the band above it, which is enough
    // here because only the choice between the two rows matters.
    const auto shown = [&](const char* key) {
        const QModelIndex index = grid.Model()->IndexOf(grid.Row(key));
        return index.isValid() && !grid.View()->isRowHidden(index.row(), index.parent());
    };
    EXPECT_TRUE(shown("crf"));
    EXPECT_FALSE(shown("b"));
    EXPECT_EQ(Pressed("VQ"), 2);  // 35
    EXPECT_EQ(Step("VQ", 0)->toolTip(), "Lowest: quality 44");
    Step("VQ", 4)->click();
    // One step writes both items from the same position in their lists: index 4 is quality 26 and
    // 3000 kbps.
    EXPECT_EQ(task->Profile.FindItem("crf")->Value, "26");
    EXPECT_EQ(task->Profile.FindItem("b")->Value, "3000");
    UserEdit(grid, "crf", 38);
    // Quality numbers fall as the steps rise, so the comparison is turned round: 38 has got past
    // 44 and 40 but has not reached 35, which leaves index 1.
    EXPECT_EQ(Pressed("VQ"), 1);

    UserEdit(grid, "ratecontrol", "Average Bit Rate");
    EXPECT_TRUE(shown("b"));
    EXPECT_FALSE(shown("crf"));
    EXPECT_EQ(Step("VQ", 0)->toolTip(), "Lowest: 300 kbps");
    EXPECT_EQ(task->Profile.FindItem("ratecontrol")->Value, "abr");
    // The bit rate is still the 3000 written by the top step. Typing quality 38 moved the pressed
    // step but did not touch it, so the top step is pressed again once the bit rate decides.
    EXPECT_EQ(Pressed("VQ"), 4);  // 3000 kbps
    frame_.ShowTask(nullptr);
}

TEST_F(SettingsFrameTest, ShortOrTextQualityListsDoNoHarm) {
    test::TempDir dir;
    QByteArray xml = test::TempDir::Read(test::ShippedProfile("MP4_H264_AAC.xml"));
    // The replacement needs this exact text in the shipped profile. If that list is edited there,
    // nothing is replaced, and step 1 then writes a real bit rate instead of the 0 expected below.
    xml.replace("VideoQualityValues=\"600,1000,1800,3000,5000\"", "VideoQualityValues=\"600,x\"");
    frame_.ShowProfileFile(dir.Write("short.xml", xml));
    // Index 1 holds "x", which is no number, and index 4 below is past the end of the list. Both
    // write 0.
    Step("VQ", 1)->click();
    EXPECT_EQ(frame_.CurrentProfile()->FindItem("b")->Value, "0");
    Step("VQ", 4)->click();
    EXPECT_EQ(frame_.CurrentProfile()->FindItem("b")->Value, "0");
    // The five steps now read 600, 0, 0, 0, 0. The last one not above 700 is index 4, so the
    // highest step is pressed.
    UserEdit(*frame_.Grid(), "b", 700);
    EXPECT_EQ(Pressed("VQ"), 4);  // at least the missing values, read as 0
    // A profile without the rows: the steps and lists do nothing.
    TProfile bare = test::MakeProfile("mp4", "mp4", 0, {});
    // The flags ask for the quality and size rows although the profile has no items behind them,
    // so the controls have nothing to write to.
    bare.VideoQuality = bare.FrameSize = true;
    bare.Name = "bare";
    TVideoConvertTask task(QStringLiteral("/nowhere/a.mp4"));
    task.ApplyProfile(bare);
    frame_.ShowTask(&task);
    Step("VQ", 3)->click();
    Click("btnAQ_Down");
    // A click must not create the item it would have written.
    EXPECT_EQ(task.Profile.ItemCount(), 0);
    EXPECT_EQ(List("cbFrameSize")->count(), 0);
    frame_.ShowTask(nullptr);
}

TEST_F(SettingsFrameTest, ChannelsGoThroughTheGrid) {
    auto task = MakeTask("MP4_H264_AAC.xml");
    frame_.ShowTask(task.get());
    QComboBox* channels = List("cbChannels");
    EXPECT_EQ(channels->currentText(), "Stereo");
    // "Original" keeps each track's channels: 0.
    for (const auto& [text, value] : {std::pair{"Mono", "1"}, std::pair{"Original", "0"}}) {
        SCOPED_TRACE(text);
        // Needed from the second round on, because each round ends with no task shown. In the
        // first round it shows the same task twice in a row, which must do no harm.
        frame_.ShowTask(task.get());
        const int entry = channels->findText(text);
        ASSERT_GE(entry, 0);
        channels->setCurrentIndex(entry);
        EXPECT_EQ(task->Profile.FindItem("ac")->Value, value);
        // Letting go of the task and showing it again makes the list take its entry from the
        // stored value, so the check proves that "0" reads back as "Original" and not merely that
        // the list kept its selection.
        frame_.ShowTask(nullptr);
        frame_.ShowTask(task.get());
        EXPECT_EQ(channels->currentText(), text);
        frame_.ShowTask(nullptr);
    }
}

TEST_F(SettingsFrameTest, EditsStayWithTheirTask) {
    auto first = MakeTask("MP4_H264_AAC.xml");
    auto second = MakeTask("MP4_H264_AAC.xml");
    frame_.ShowTask(first.get());
    frame_.Grid()->SetRowValue(frame_.Grid()->Row("b"), 1234);  // not committed yet
    // Switching tasks has to commit the pending row to the task being left before the grid is
    // filled from the new one. Otherwise 1234 would be lost or would land in the second task.
    frame_.ShowTask(second.get());
    EXPECT_EQ(first->Profile.FindItem("b")->Value, "1234");
    EXPECT_EQ(second->Profile.FindItem("b")->Value, "1800");
    frame_.ShowTask(first.get());
    EXPECT_EQ(frame_.Grid()->Row("b")->Text(), "1234");
    EXPECT_FALSE(frame_.OwnsProfile());

    // With no task, the frame edits a copy of its own that new tasks take.
    frame_.ShowTask(nullptr);
    EXPECT_TRUE(frame_.OwnsProfile());
    EXPECT_NE(frame_.Profile(), &first->Profile);
    UserEdit(*frame_.Grid(), "b", 4321);
    EXPECT_EQ(first->Profile.FindItem("b")->Value, "1234");
    frame_.Grid()->SetRowValue(frame_.Grid()->Row("ab"), 64);
    TVideoConvertTask added(QStringLiteral("/nowhere/b.mp4"));
    // The 64 is only in its grid row so far, so asking for the current profile has to commit it
    // first; the new task then receives both edits.
    added.ApplyProfile(*frame_.CurrentProfile());
    EXPECT_EQ(added.Profile.FindItem("b")->Value, "4321");
    EXPECT_EQ(added.Profile.FindItem("ab")->Value, "64");
}

TEST_F(SettingsFrameTest, WindowsMediaAudioStepsPickTheFormat) {
    auto task = MakeTask("WMV_WMV8.xml");  // audio formats 8,7,4,3,2
    frame_.ShowTask(task.get());
    EXPECT_EQ(Step("AQ", 0)->accessibleDescription(),
              "Windows Media Audio 8 : 24 kbps, 16 kHz, mono CBR");
    Step("AQ", 0)->click();
    EXPECT_EQ(task->Profile.FindItem("aformat")->Value, "8");
    // The grid shows the format's name while the profile stores its number, here 8.
    EXPECT_EQ(frame_.Grid()->Row("aformat")->Text(), "24 kbps, 16 kHz, mono CBR");
    Step("AQ", 4)->click();
    EXPECT_EQ(task->Profile.FindItem("aformat")->Value, "2");
    EXPECT_EQ(task->Profile.FindItem("acodec")->Value, "{00000161-0000-0010-8000-00AA00389B71}");
    Step("VQ", 3)->click();
    EXPECT_EQ(task->Profile.FindItem("b")->Value, "1500");
    frame_.ShowTask(nullptr);
}

TEST_F(SettingsFrameTest, RealMediaAudioStepsPickTheCodec) {
    // A step is a position in this list and not a codec number: step 1 gives codec 0 and step 4
    // gives codec 3, while codec 4 belongs to step 0.
    auto task = MakeTask("RM_RV20.xml");  // audio codecs 4,0,1,2,3
    frame_.ShowTask(task.get());
    EXPECT_EQ(Step("AQ", 1)->accessibleDescription(), "AC-3 64 Kbps Stereo (music)");
    Step("AQ", 1)->click();
    EXPECT_EQ(task->Profile.FindItem("acodec")->Value, "0");
    Step("AQ", 4)->click();
    EXPECT_EQ(task->Profile.FindItem("acodec")->Value, "3");
    frame_.ShowTask(nullptr);
}

TEST_F(SettingsFrameTest, TitleBelongsToTheTask) {
    auto task = MakeTask("MP4_H264_AAC.xml");
    task->Title = "Old";
    auto* title = Find<QLineEdit>(frame_, "edtTitle");
    EXPECT_FALSE(title->isEnabled());
    frame_.ShowTask(task.get());
    EXPECT_EQ(title->text(), "Old");
    // setText emits textChanged but not textEdited, so the task gets its title even when the field
    // is changed by code.
    title->setText("Summer");
    EXPECT_EQ(task->Title, "Summer");

    test::ModalRecorder modals;
    // The answer is queued before the click, because the dialog has been opened and closed by the
    // time the click returns.
    modals.Queue([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("edtTitle")->setText("From the dialog");
        return QDialog::Accepted;
    });
    Find<QToolButton>(frame_, "btnTitleMetadata")->click();
    EXPECT_EQ(modals.shown, QStringList({"TMetaDataForm"}));
    EXPECT_EQ(task->Title, "From the dialog");
    EXPECT_EQ(title->text(), "From the dialog");
    // Clearing the field changes its text too. The task must already be detached by then, or its
    // title would be overwritten with an empty one.
    frame_.ShowTask(nullptr);
    EXPECT_TRUE(title->text().isEmpty());
    EXPECT_EQ(task->Title, "From the dialog");
}

namespace {

// Selects what an editor of the grid holds and types over it, key by key, without leaving it.
void TypeOver(QWidget* editor, const QString& text) {
    ASSERT_NE(editor, nullptr);
    QWidget* keys = editor;
    // An editable drop-down takes its typing in the line edit inside it; other editors receive the
    // keys themselves.
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->isEditable())
        keys = combo->lineEdit();
    QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
    // No Enter and no focus change follow, so a test that uses this sees only what the editor
    // reports while typing.
    QTest::keyClicks(keys, text);
}

}  // namespace

// Every edit of the task on show tells TaskEdited once it is in the task, without waiting for
// the focus to move: the task list shows the task's estimate again from it.
TEST_F(SettingsFrameTest, EveryEditOfTheTaskOnShowIsTold) {
    struct Case {
        const char* name;
        std::function<void()> edit;
        const char* key;    // the profile item it changes; null for the title
        const char* value;  // what the task holds when told
    };
    test::ModalRecorder modals;
    // Changes to custom mode first, since each round of the loop starts on the simple page.
    const auto grid = [this](const char* key) {
        QTest::mouseClick(Find<QRadioButton>(frame_, "rbCustomMode"), Qt::LeftButton);
        return test::OpenEditor(*frame_.Grid(), QString::fromLatin1(key));
    };
    // Each expected value is one edit away from the shipped profile: up from 1800 is 3000, down
    // from "Original" is 320x240, and up from "Stereo" is mono, stored as 1.
    const Case cases[] = {
        {"a video quality step", [&] { QTest::mouseClick(Step("VQ", 0), Qt::LeftButton); }, "b",
         "600"},
        {"the video quality's up button",
         [&] { QTest::mouseClick(Find<QWidget>(frame_, "btnVQ_Up"), Qt::LeftButton); }, "b",
         "3000"},
        {"the audio quality's Low",
         [&] { QTest::mouseClick(Find<QWidget>(frame_, "lblAQLow"), Qt::LeftButton); }, "ab", "96"},
        {"the next frame size", [&] { QTest::keyClick(List("cbFrameSize"), Qt::Key_Down); }, "s",
         "320x240"},
        {"mono", [&] { QTest::keyClick(List("cbChannels"), Qt::Key_Up); }, "ac", "1"},
        {"a bit rate typed in the grid", [&] { TypeOver(grid("b"), "2500"); }, "b", "2500"},
        {"an audio bit rate typed in the grid", [&] { TypeOver(grid("ab"), "200"); }, "ab", "200"},
        {"a frame rate typed in the grid", [&] { TypeOver(grid("r"), "24"); }, "r", "24"},
        {"the next preset in the grid", [&] { QTest::keyClick(grid("preset"), Qt::Key_Down); },
         "preset", "slow"},
        {"a keyframe interval typed in the grid", [&] { TypeOver(grid("g"), "120"); }, "g", "120"},
        {"a typed title", [&] { QTest::keyClicks(Find<QLineEdit>(frame_, "edtTitle"), "Trip"); },
         nullptr, "Trip"},
        {"the metadata dialog",
         [&] {
             modals.Queue([](QDialog& dialog) {
                 dialog.findChild<QLineEdit*>("edtTitle")->setText("From the dialog");
                 return QDialog::Accepted;
             });
             QTest::mouseClick(Find<QToolButton>(frame_, "btnTitleMetadata"), Qt::LeftButton);
         },
         nullptr, "From the dialog"},
        {"a size to fit in",
         [&] {
             auto* spin = Find<QDoubleSpinBox>(frame_, "spinTargetSize");
             spin->selectAll();
             QTest::keyClicks(spin, "25");
         },
         "(fit in)", "25"},
    };
    frame_.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = MakeTask("MP4_H264_AAC.xml");
        const auto held = [&] {
            // "(fit in)" is no profile item; it marks the case whose value is the task's own
            // target size.
            if (c.key && QLatin1String(c.key) == QLatin1String("(fit in)"))
                return QString::number(task->TargetSize);
            return c.key ? task->Profile.FindItem(QString::fromLatin1(c.key))->Value : task->Title;
        };
        frame_.rbSimpleModeClick();
        std::vector<QString> told;
        // Records the task's value at the moment of the signal, so a signal sent before the value
        // is stored shows up as a wrong entry. Connected before the task is shown, to catch a
        // signal sent by the showing itself.
        const QMetaObject::Connection heard =
            QObject::connect(&frame_, &TSettingsFrame::TaskEdited, [&] { told.push_back(held()); });
        frame_.ShowTask(task.get());
        EXPECT_TRUE(told.empty());  // showing is no edit
        c.edit();
        // Typing may tell more than once on the way, so only the last value has to be the finished
        // one.
        EXPECT_EQ(told.empty() ? QStringLiteral("(not told)") : told.back(), c.value);
        const size_t count = told.size();
        frame_.ShowTask(nullptr);
        EXPECT_EQ(told.size(), count);
        // The connected function refers to this round's task and list, while the frame lives on,
        // so the connection must end with the round.
        QObject::disconnect(heard);
    }
}

// "Fit in" is the task's own and is there only for a profile whose picture has a bit rate.
TEST_F(SettingsFrameTest, FitInBelongsToTheTaskAndItsProfile) {
    auto* spin = Find<QDoubleSpinBox>(frame_, "spinTargetSize");
    EXPECT_EQ(spin->accessibleName(), "Fit in");
    auto video = MakeTask("MP4_H264_AAC.xml");
    video->TargetSize = 8;
    frame_.ShowTask(video.get());
    EXPECT_TRUE(spin->isEnabled());
    EXPECT_EQ(spin->value(), 8);
    auto sound = MakeTask("AUDIO_MP3.xml");
    frame_.ShowTask(sound.get());
    EXPECT_FALSE(spin->isEnabled());
    EXPECT_EQ(spin->text(), "Off");
    frame_.ShowTask(nullptr);
    EXPECT_FALSE(spin->isEnabled());
    // Showing the sound task turned the field to "Off"; that change must not be written back to
    // the task shown before it.
    EXPECT_EQ(video->TargetSize, 8);
}

// Nothing is told of edits that change no task: the frame's own profile while no task is shown,
// or a step pressed again.
TEST_F(SettingsFrameTest, EditsThatChangeNoTaskAreNotTold) {
    int told = 0;
    QObject::connect(&frame_, &TSettingsFrame::TaskEdited, [&] { ++told; });
    frame_.show();
    frame_.ShowProfileFile(test::ShippedProfile("MP4_H264_AAC.xml"));
    QTest::mouseClick(Step("VQ", 0), Qt::LeftButton);
    QTest::keyClick(List("cbChannels"), Qt::Key_Up);
    QTest::mouseClick(Find<QRadioButton>(frame_, "rbCustomMode"), Qt::LeftButton);
    TypeOver(test::OpenEditor(*frame_.Grid(), "b"), "2500");
    // Proves that the edits above did take effect, so a count of 0 is not just the result of
    // clicks that went nowhere.
    EXPECT_EQ(frame_.CurrentProfile()->FindItem("b")->Value, "2500");
    EXPECT_EQ(told, 0);

    auto task = MakeTask("MP4_H264_AAC.xml");
    frame_.rbSimpleModeClick();
    frame_.ShowTask(task.get());
    QTest::mouseClick(Step("VQ", 2), Qt::LeftButton);  // already pressed: 1800 again
    EXPECT_EQ(told, 0);
    frame_.ShowTask(nullptr);
}

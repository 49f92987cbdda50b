// The stream dialog lists every track of a file and gives the task the sound tracks ticked in it;
// a task so chosen keeps them through its conversion.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "UiTest.h"
#include "engine/ConvertTask.h"
#include "engine/TaskRun.h"
#include "support/FakeDesktop.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"
#include "ui/analysis/SelectStreamForm.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Both sound tracks can be kept with this profile: the note test expects no line under the list
// for it in the built-in mode.
TProfile Matroska() {
    return MakeProfile("matroska", "mkv", 0,
                       {{"vcodec", "libx264"},
                        {"preset", "ultrafast"},
                        {"acodec", "aac"},
                        {"ar", "48000"},
                        {"ac", "0"},
                        {"b", "400"},
                        {"ab", "96"}});
}

// Differs from Matroska() in its container, which is what makes the dialog show the one-track
// line.
TProfile Flv() {
    return MakeProfile("flv", "flv", 0,
                       {{"vcodec", "flv"}, {"acodec", "libmp3lame"}, {"b", "400"}, {"ab", "96"}});
}

QTreeWidget& Tracks(QDialog& dialog) {
    return *dialog.findChild<QTreeWidget*>("twTracks");
}

// Every row of the list, each cell of it.
std::vector<QStringList> Rows(QTreeWidget& tree) {
    // Reads top-level items alone, which is enough as the dialog gives a track one row and no
    // children.
    std::vector<QStringList> rows;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < tree.columnCount(); ++c)
            cells.append(tree.topLevelItem(i)->text(c));
        rows.push_back(cells);
    }
    return rows;
}

// The sound rows ticked, counted from 0 among them, in the file's order.
std::vector<int> TickedRows(QTreeWidget& tree, int firstSound) {
    // Row 0 is the video, so the tests pass 1 as firstSound; a tick in row 2 then gives 2 - 1 = 1,
    // the same numbering as the task's AudioStream.
    std::vector<int> ticked;
    for (int i = firstSound; i < tree.topLevelItemCount(); ++i)
        if (tree.topLevelItem(i)->checkState(0) == Qt::Checked)
            ticked.push_back(i - firstSound);
    return ticked;
}

// Task() makes a task from the fixture file and Choose() takes it through the dialog. A test may
// call the pair again and again, as the case loops do, because Choose() leaves the recorder's list
// empty.
class SelectStreamTest : public ::testing::Test {
  protected:
    std::unique_ptr<TVideoConvertTask> Task(const TProfile& profile,
                                            TDecoderMode mode = BuiltInOnly) {
        auto task =
            MakeTask(Fixture("languages.mkv"), dir_.File("out." + profile.Ext), profile, mode);
        // The rows and the dialog's defaults come from the probed file, so a failed probe is
        // reported here and not as a puzzling difference in the rows.
        EXPECT_EQ(task->VideoInfo.ok, 1);
        return task;
    }
    // Opens the dialog on the task as the task list's stream item does, doing what user does.
    void Choose(TVideoConvertTask& task, std::function<void(QDialog&)> user) {
        // Queued before ChooseStreams() so that the handler is waiting when the dialog opens. OK
        // is pressed after user returns, so user sees the dialog in its last state before the task
        // is changed. The captures are references, good for the length of this call.
        modals_.Queue([&](QDialog& dialog) {
            user(dialog);
            dialog.findChild<QPushButton*>("btnOK")->click();
            return dialog.result();
        });
        ChooseStreams(nullptr, task, true);
        // Comparing the whole list catches a dialog that did not open as well as a second one.
        EXPECT_EQ(modals_.shown, QStringList{"TSelectStreamForm"});
        modals_.shown.clear();
    }

    TempDir dir_;
    FakeDesktop desktop_;
    ModalRecorder modals_;
};

}  // namespace

// The cells are copied out while the dialog is open and compared after it has closed. The task is
// left as MakeTask() made it, so this also pins the default: the first sound track ticked and kept
// as "1".
TEST_F(SelectStreamTest, TheRowsShowEveryTrackWithItsCodecChannelsLanguageAndTitle) {
    auto task = Task(Matroska());
    std::vector<QStringList> rows;
    std::vector<int> ticked;
    // Starts at the wrong answer, so the check below fails if the lambda does not run.
    bool videoCheckable = true;
    Choose(*task, [&](QDialog& dialog) {
        rows = Rows(Tracks(dialog));
        ticked = TickedRows(Tracks(dialog), 1);
        videoCheckable = Tracks(dialog).topLevelItem(0)->flags() & Qt::ItemIsUserCheckable;
        EXPECT_FALSE(dialog.findChild<QLabel*>("lblOneSoundTrack")->isVisible());
        EXPECT_EQ(UnnamedControls(&dialog), QStringList{});
    });
    // The subtitle track is not taken for a sound track.
    EXPECT_EQ(rows,
              (std::vector<QStringList>{
                  {"Video 1", "h264", "320 x 240, 25.000 fps", "", "", "", ""},
                  {"Audio 1", "mpeg4aac", "44100 Hz", "2 (stereo)", "English (eng)", "Main", "1"},
                  {"Audio 2", "mpeg4aac", "48000 Hz", "1 (mono)", "French (fra)", "Commentary", ""},
              }));
    EXPECT_EQ(ticked, std::vector<int>{0});
    EXPECT_FALSE(videoCheckable);
    // A single ticked track is stored as Chosen with its index in AudioStream, not as a list of
    // one.
    EXPECT_EQ(task->SoundTracks, TSoundTracks::Chosen);
    EXPECT_EQ(task->AudioStream, 0);
}

// What the user does in the dialog, and what the task holds after it: the chosen track alone as
// before, the ticked ones in the order ticked, or all of them in the file's order.
TEST_F(SelectStreamTest, TickingSetsTheTasksSoundTracks) {
    // Tick and Untick set the row's check box, Space toggles it through the keyboard, and Pick
    // selects in the combo box.
    enum class TStep : uint8_t { Tick, Untick, Pick, Space };
    struct Step {
        TStep what;
        int track;  // from 0
    };
    // The three start fields are put into the task before the dialog opens. The expectations come
    // in two groups: what the dialog shows as it closes, then what the task holds afterwards.
    struct Case {
        const char* name;
        TSoundTracks startWith;
        std::vector<int> startTicked;
        int startAudio;
        std::vector<Step> steps;
        std::vector<int> rowsTicked;  // as the dialog closes
        QStringList keptAs;           // the "Kept as" cells of the sound rows
        TSoundTracks sound;
        // Filled for Ticked alone; Chosen and All leave it empty.
        std::vector<int> ticked;
        // The first track kept, which is also where the combo box has to stand.
        int audio;
    };
    // Ticking appends to the order and picking moves a track to the front. "The second first"
    // picks 1, which replaces 0 as the sole track, then ticks 0: the order is {1, 0}, the cells
    // read "2" and "1", and the task gets Ticked. Ticking 1 straight away gives {0, 1}, the file's
    // own order, which is stored as All. Unticking the sole track is refused. In the last case 7
    // and -1 match no track, so nothing is left of the list and AudioStream 1 decides.
    const Case cases[] = {
        {"nothing done",
         TSoundTracks::Chosen,
         {},
         0,
         {},
         {0},
         {"1", ""},
         TSoundTracks::Chosen,
         {},
         0},
        {"the other one picked",
         TSoundTracks::Chosen,
         {},
         0,
         {{TStep::Pick, 1}},
         {1},
         {"", "1"},
         TSoundTracks::Chosen,
         {},
         1},
        {"both ticked",
         TSoundTracks::Chosen,
         {},
         0,
         {{TStep::Tick, 1}},
         {0, 1},
         {"1", "2"},
         TSoundTracks::All,
         {},
         0},
        {"ticked from the keyboard",
         TSoundTracks::Chosen,
         {},
         0,
         {{TStep::Space, 1}},
         {0, 1},
         {"1", "2"},
         TSoundTracks::All,
         {},
         0},
        {"the second first",
         TSoundTracks::Chosen,
         {},
         0,
         {{TStep::Pick, 1}, {TStep::Tick, 0}},
         {0, 1},
         {"2", "1"},
         TSoundTracks::Ticked,
         {1, 0},
         1},
        {"picked while both are kept",
         TSoundTracks::Chosen,
         {},
         0,
         {{TStep::Tick, 1}, {TStep::Pick, 1}},
         {0, 1},
         {"2", "1"},
         TSoundTracks::Ticked,
         {1, 0},
         1},
        {"the first unticked",
         TSoundTracks::Chosen,
         {},
         0,
         {{TStep::Tick, 1}, {TStep::Untick, 0}},
         {1},
         {"", "1"},
         TSoundTracks::Chosen,
         {},
         1},
        {"the last one stays",
         TSoundTracks::Chosen,
         {},
         0,
         {{TStep::Untick, 0}},
         {0},
         {"1", ""},
         TSoundTracks::Chosen,
         {},
         0},
        {"a ticked order kept",
         TSoundTracks::Ticked,
         {1, 0},
         1,
         {},
         {0, 1},
         {"2", "1"},
         TSoundTracks::Ticked,
         {1, 0},
         1},
        {"all, then one left",
         TSoundTracks::All,
         {},
         0,
         {{TStep::Untick, 0}},
         {1},
         {"", "1"},
         TSoundTracks::Chosen,
         {},
         1},
        {"ticked tracks the file lacks",
         TSoundTracks::Ticked,
         {7, -1},
         1,
         {},
         {1},
         {"", "1"},
         TSoundTracks::Chosen,
         {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new task per case, so no choice carries over to the next.
        auto task = Task(Matroska());
        task->SoundTracks = c.startWith;
        task->TickedSoundTracks = c.startTicked;
        task->AudioStream = c.startAudio;
        std::vector<int> rowsTicked;
        QStringList keptAs;
        // QComboBox uses -1 for no selection; -2 matches neither that nor an expected value, so it
        // shows that the lambda did not run.
        int comboAtEnd = -2;
        Choose(*task, [&](QDialog& dialog) {
            QTreeWidget& tree = Tracks(dialog);
            auto* audio = dialog.findChild<QComboBox*>("cbAudioStream");
            for (const Step& s : c.steps) {
                // Skips the video row: track 0 is row 1.
                QTreeWidgetItem* row = tree.topLevelItem(1 + s.track);
                if (s.what == TStep::Pick) {
                    // From code this emits currentIndexChanged but not activated, so the dialog
                    // has to follow the former for this step to work.
                    audio->setCurrentIndex(s.track);
                } else if (s.what == TStep::Space) {
                    // The view toggles the check box of its current item, so the row must be made
                    // current before the key is sent.
                    tree.setFocus();
                    tree.setCurrentItem(row);
                    QTest::keyClick(&tree, Qt::Key_Space);
                } else {
                    // A change from code emits itemChanged just as a click does, so the dialog
                    // reacts in the same way.
                    row->setCheckState(0, s.what == TStep::Tick ? Qt::Checked : Qt::Unchecked);
                }
            }
            // Read after the last step and before Choose() presses OK.
            rowsTicked = TickedRows(tree, 1);
            for (int i = 1; i < tree.topLevelItemCount(); ++i)
                keptAs.append(tree.topLevelItem(i)->text(tree.columnCount() - 1));
            comboAtEnd = audio->currentIndex();
        });
        EXPECT_EQ(rowsTicked, c.rowsTicked);
        EXPECT_EQ(keptAs, c.keptAs);
        EXPECT_EQ(comboAtEnd, c.audio);  // the first kept
        EXPECT_EQ(task->SoundTracks, c.sound);
        EXPECT_EQ(task->TickedSoundTracks, c.ticked);
        EXPECT_EQ(task->AudioStream, c.audio);
    }
}

// A line under the list says when the output will keep only the first track ticked.
TEST_F(SelectStreamTest, TheDialogSaysWhenOnlyTheFirstTrackIsKept) {
    struct Case {
        const char* name;
        TProfile profile;
        TDecoderMode mode;
        QString note;  // empty: no line
    };
    // The second and third cases change one thing each from the first, the profile or the decoding
    // mode, so either is shown to be enough for a note.
    const Case cases[] = {
        {"Matroska", Matroska(), BuiltInOnly, {}},
        {"Flash video", Flv(), BuiltInOnly,
         "This format holds one sound track: only the first one ticked is kept."},
        {"the graph decoder", Matroska(), DirectShowOnly,
         "The DirectShow decoding mode reads one sound track: only the first one ticked is "
         "kept."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = Task(c.profile, c.mode);
        QString shown;
        Choose(*task, [&](QDialog& dialog) {
            auto* note = dialog.findChild<QLabel*>("lblOneSoundTrack");
            // A child widget counts as visible only while its window is shown, so this must be
            // read with the dialog open. A hidden label gives an empty string, which equals the {}
            // of the first case.
            shown = note->isVisible() ? note->text() : QString();
        });
        EXPECT_EQ(shown, c.note);
    }
}

// Both tracks ticked reach the output, each with its language and title.
TEST_F(SelectStreamTest, ATaskWithBothTracksTickedKeepsThemInTheOrderTicked) {
    auto task = Task(Matroska());
    Choose(*task, [](QDialog& dialog) {
        // The pick has to come first. Track 0 is ticked from the start, so ticking it before the
        // pick would change nothing, and the pick would then leave track 1 alone.
        dialog.findChild<QComboBox*>("cbAudioStream")->setCurrentIndex(1);
        Tracks(dialog).topLevelItem(1)->setCheckState(0, Qt::Checked);
    });
    // Stops here if the dialog gave another choice, since the order in the output would then prove
    // nothing.
    ASSERT_EQ(task->SoundTracks, TSoundTracks::Ticked);
    const TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    const ProbeResult probe = Probe(task->OutputFile);
    ASSERT_TRUE(probe.ok);
    // Gathered in the output's stream order, so the comparison checks the order as well as the
    // tags.
    QStringList sound;
    for (const ProbeStream& s : probe.streams)
        if (s.type == "audio")
            sound.append(s.language + " " + s.title);
    EXPECT_EQ(sound, (QStringList{"fra Commentary", "eng Main"}));
    // The tags could be right on the wrong sound, so the tones are measured too. The accepted
    // ranges, 970 to 1030 and 425 to 455, do not overlap, so swapped tracks fail.
    EXPECT_NEAR(ToneOf(task->OutputFile, 0, 0.1, 2.9), 1000, 30);
    EXPECT_NEAR(ToneOf(task->OutputFile, 1, 0.1, 2.9), 440, 15);
}

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "UiTest.h"
#include "core/IniFile.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "engine/ConvertTask.h"
#include "engine/TaskManager.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"
#include "ui/preview/ImageView.h"
#include "ui/processing/BatchStart.h"
#include "ui/processing/BatchSummaryForm.h"
#include "ui/processing/ProcessingForm.h"
#include "ui/processing/ShutDownForm.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// The recording desktop, with a hook that runs while the stop question is open.
class QuestionDesktop : public FakeDesktop {
  public:
    int MessageBox(const QString& text, const QString& caption, unsigned flags) override {
        if (whileAsked)
            whileAsked();
        return FakeDesktop::MessageBox(text, caption, flags);
    }
    std::function<void()> whileAsked;
};

class ProcessingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ProductInfo() = TProductInfo{};
        ProductInfo().ApplicationName = "Reelcast";
        ProductInfo().ConfigFile = "Reelcast.ini";
        SetProgramFolder(dir_.Path());
        RCSettings& settings = GetSettings();
        settings.OutputFolder = dir_.File("out/");
        settings.PreviewMovie = true;
        settings.Shutdown = false;
    }
    void TearDown() override {
        GetTaskManager().Clear();
        EXPECT_TRUE(SaveAndFreeSettings());
        SetProgramFolder({});
        ProductInfo() = TProductInfo{};
    }
    QString Output() const { return dir_.File("out/"); }
    // Copies of a fixture under the given names, as tasks of the task manager.
    void AddTasks(const QString& fixture, const QStringList& names) {
        AddTasksInto(fixture, names, Output());
    }
    void AddTasksInto(const QString& fixture, const QStringList& names, const QString& output) {
        QStringList files;
        for (const QString& name : names) {
            files << dir_.File(name);
            if (!QFileInfo::exists(files.back())) {
                ASSERT_TRUE(QFile::copy(Fixture(fixture), files.back()));
            }
        }
        const TProfile profile = MakeProfile("mp4", "mp4", 0,
                                             {{"vcodec", "libx264"},
                                              {"acodec", "aac"},
                                              {"b", "600"},
                                              {"ab", "96"},
                                              {"preset", "ultrafast"}});
        EXPECT_TRUE(AddFilesToTaskManager(files, profile, output, TUsingDecodingMode::BuiltInOnly)
                        .isEmpty());
    }
    // Shows the window without blocking and waits until it has closed itself; step runs at
    // each turn of the event loop meanwhile.
    static bool Run(TProcessingForm& form, const std::function<void()>& step = {}) {
        form.show();
        return PumpUntil(
            [&] {
                if (step)
                    step();
                return !form.isVisible();
            },
            180000);
    }
    static TImageView* Preview(TProcessingForm& form) {
        return form.findChild<TImageView*>("PreviewImage");
    }
    static QStringList Outputs(const QString& folder) {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

    TempDir dir_;
    QuestionDesktop desktop_;
    ModalRecorder modals_;
};

}  // namespace

// Three checked tasks run one after another, each output a real file; the output folder opens at
// the end.
TEST_F(ProcessingTest, ConvertsThreeCheckedTasks) {
    AddTasks("clip.avi", {"first.avi", "second.avi", "third.avi"});
    TProcessingForm form;
    EXPECT_EQ(form.TotalTasks(), 3);
    auto* total = form.findChild<QProgressBar*>("TotalGauge");
    QStringList steps;
    ASSERT_TRUE(Run(form, [&] {
        if (!total->format().isEmpty() && (steps.isEmpty() || steps.back() != total->text()))
            steps << total->text();
    }));
    EXPECT_EQ(steps, (QStringList{"Task 1 of 3", "Task 2 of 3", "Task 3 of 3"}));
    EXPECT_EQ(form.TasksStarted(), 3);
    EXPECT_EQ(Outputs(Output()), (QStringList{"first.mp4", "second.mp4", "third.mp4"}));
    for (const QString& name : Outputs(Output())) {
        SCOPED_TRACE(name.toStdString());
        const ProbeResult probe = Probe(Output() + name);
        ASSERT_TRUE(probe.ok);
        EXPECT_NEAR(probe.duration, 3.0, 0.2);
        ASSERT_NE(probe.First("video"), nullptr);
        EXPECT_EQ(probe.First("video")->codec, "h264");
        EXPECT_EQ(probe.First("video")->width, 320);
        ASSERT_NE(probe.First("audio"), nullptr);
        EXPECT_EQ(probe.First("audio")->codec, "aac");
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(GetTaskManager().Task(i)->Checked);
    // Every task showed what it encoded, at most a picture a second plus one per output.
    EXPECT_GE(Preview(form)->PicturesShown(), 3);
    EXPECT_EQ(Preview(form)->Picture().size(), QSize(232, 176));  // 320 x 240 fitted
    EXPECT_EQ(form.findChild<QProgressBar*>("CurrentGauge")->value(), 100);
    EXPECT_EQ(desktop_.shellOpened, QStringList{Output()});
    EXPECT_EQ(desktop_.shutdownRequests, 0);
    EXPECT_TRUE(modals_.shown.isEmpty());
    EXPECT_EQ(UnnamedControls(&form), QStringList{});
}

// With no checked task the window closes at once and the output folder opens.
// With nothing checked the window closes at once; nothing was made, so no folder opens (it may
// not even be there).
TEST_F(ProcessingTest, NothingCheckedClosesAtOnce) {
    AddTasks("clip.avi", {"first.avi", "second.avi"});
    for (int i = 0; i < 2; ++i)
        GetTaskManager().Task(i)->Checked = false;
    TProcessingForm form;
    ASSERT_TRUE(Run(form));
    EXPECT_EQ(form.TasksStarted(), 0);
    EXPECT_TRUE(Outputs(Output()).isEmpty());
    EXPECT_TRUE(desktop_.shellOpened.isEmpty());
    EXPECT_TRUE(modals_.shown.isEmpty());
}

// Stop, then Yes, during the first of three: the first task ends stopped, the window closes, all
// three keep their check marks (none was converted) and nothing opens.
TEST_F(ProcessingTest, StopAndYesDuringTheFirstOfThree) {
    AddTasks("long.avi", {"first.avi", "second.avi", "third.avi"});
    desktop_.answers.push_back(mb::IdYes);
    bool pausedWhileAsked = false;
    TProcessingForm form;
    desktop_.whileAsked = [&] { pausedWhileAsked = form.CurrentConversion()->Paused(); };
    bool stopped = false;
    QObject::connect(Preview(form), &TImageView::PictureShown, &form, [&] {
        if (!std::exchange(stopped, true))
            form.findChild<QPushButton*>("btnStop")->click();
    });
    ASSERT_TRUE(Run(form));
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(pausedWhileAsked);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text, "Are you sure you want to stop converting?");
    EXPECT_EQ(desktop_.messages[0].caption, "Reelcast");
    EXPECT_EQ(desktop_.messages[0].flags, mb::YesNo | mb::IconQuestion);
    EXPECT_EQ(form.TasksStarted(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(GetTaskManager().Task(i)->Checked) << i;
    EXPECT_EQ(GetTaskManager().Task(0)->Outcome.Kind, TOutcomeKind::Stopped);
    EXPECT_EQ(GetTaskManager().Task(1)->Outcome.Kind, TOutcomeKind::None);
    EXPECT_TRUE(modals_.shown.isEmpty());
    // A stopped output is not kept, nor anything it was written under.
    EXPECT_EQ(form.CurrentConversion()->Failure().Kind, TFailureKind::Stopped);
    EXPECT_EQ(QDir(Output()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    EXPECT_TRUE(desktop_.shellOpened.isEmpty());
}

// Stop, then No: the task goes on from where it was paused, and the time the question was open
// is not counted.
TEST_F(ProcessingTest, StopAndNoContinuesWithoutCountingTheQuestion) {
    AddTasks("long.avi", {"first.avi"});
    bool pausedWhileAsked = false;
    TProcessingForm form;
    desktop_.whileAsked = [&] {
        pausedWhileAsked = form.CurrentConversion()->Paused();
        desktop_.clock += 5000;  // the user thinks for five seconds
    };
    double before = -1, after = -1;
    bool asked = false;
    QObject::connect(Preview(form), &TImageView::PictureShown, &form, [&] {
        if (std::exchange(asked, true))
            return;
        desktop_.clock += 1000;  // a second of converting
        before = form.ProcessInfo()->ElapsedSeconds();
        form.findChild<QPushButton*>("btnStop")->click();
        after = form.ProcessInfo()->ElapsedSeconds();
    });
    ASSERT_TRUE(Run(form));
    ASSERT_TRUE(asked);
    EXPECT_TRUE(pausedWhileAsked);
    EXPECT_EQ(desktop_.messages.size(), 1u);
    EXPECT_DOUBLE_EQ(before, 1.0);
    EXPECT_DOUBLE_EQ(after, 1.0);
    EXPECT_EQ(form.CurrentConversion()->Result(), TConvertResult::Finished);
    const ProbeResult probe = Probe(Output() + "first.mp4");
    ASSERT_TRUE(probe.ok);
    EXPECT_NEAR(probe.duration, 10.0, 0.2);
    EXPECT_EQ(desktop_.shellOpened, QStringList{Output()});
}

// Pause holds the task and its clock and turns into Resume; Resume goes on to a whole output.
TEST_F(ProcessingTest, PauseHoldsTheTaskAndItsClockUntilResumed) {
    AddTasks("long.avi", {"first.avi"});
    TProcessingForm form;
    auto* pause = form.findChild<QPushButton*>("btnPause");
    bool paused = false, clockHeld = false;
    QString pausedText, resumedText;
    QObject::connect(Preview(form), &TImageView::PictureShown, &form, [&] {
        if (std::exchange(paused, true))
            return;
        TConversion* controller = form.CurrentConversion();
        desktop_.clock += 1000;
        pause->click();
        pausedText = pause->text();
        const double before = form.ProcessInfo()->ElapsedSeconds();
        desktop_.clock += 5000;  // five seconds held
        clockHeld = controller->Paused() && form.ProcessInfo()->ElapsedSeconds() == before;
        pause->click();
        resumedText = pause->text();
        EXPECT_FALSE(controller->Paused());
    });
    ASSERT_TRUE(Run(form));
    ASSERT_TRUE(paused);
    EXPECT_TRUE(clockHeld);
    EXPECT_EQ(pausedText, "&Resume");
    EXPECT_EQ(resumedText, "&Pause");
    EXPECT_EQ(form.CurrentConversion()->Result(), TConvertResult::Finished);
    const ProbeResult probe = Probe(Output() + "first.mp4");
    ASSERT_TRUE(probe.ok);
    EXPECT_NEAR(probe.duration, 10.0, 0.2);
}

// A task whose decoding cannot start is passed over; the batch goes on with the next.
// A task whose source went away is passed over and the batch goes on; the task keeps its check
// mark and says why, and the end of the batch lists it instead of opening the folder as if all
// went well. The summary's button opens the folder of what was made.
TEST_F(ProcessingTest, ATaskThatCannotStartIsPassedOverAndNamedAtTheEnd) {
    AddTasks("clip.avi", {"gone.avi", "second.avi"});
    ASSERT_TRUE(QFile::remove(dir_.File("gone.avi")));
    QString counts;
    QStringList failed;
    modals_.Queue([&](QDialog& dialog) {
        auto& summary = static_cast<TBatchSummaryForm&>(dialog);
        counts = summary.CountsText();
        failed = summary.FailedLines();
        dialog.findChild<QPushButton*>("btnOpenFolder")->click();
        return dialog.result();
    });
    TProcessingForm form;
    ASSERT_TRUE(Run(form));
    EXPECT_EQ(form.TasksStarted(), 2);
    EXPECT_EQ(form.findChild<QProgressBar*>("TotalGauge")->text(), "Task 2 of 2");
    EXPECT_EQ(Outputs(Output()), QStringList{"second.mp4"});
    const TConvertTaskBase& gone = *GetTaskManager().Task(0);
    EXPECT_TRUE(gone.Checked);
    EXPECT_EQ(gone.Outcome.Kind, TOutcomeKind::Failed);
    EXPECT_EQ(gone.Outcome.Reason, "the source file is missing");
    EXPECT_FALSE(GetTaskManager().Task(1)->Checked);
    EXPECT_EQ(GetTaskManager().Task(1)->Outcome.Outputs, QStringList{Output() + "second.mp4"});
    EXPECT_EQ(modals_.shown, QStringList{"TBatchSummaryForm"});
    EXPECT_EQ(counts, "1 converted, 1 failed");
    EXPECT_EQ(failed, QStringList{"gone.avi: the source file is missing"});
    EXPECT_EQ(desktop_.shellOpened, QStringList{Output()});
}

// Unchecking "Enable Preview" stops the pictures at once, and the choice is kept for the next
// batch; so is the choice to shut down.
TEST_F(ProcessingTest, UncheckingThePreviewStopsThePicturesAndIsStored) {
    AddTasks("clip.avi", {"first.avi", "second.avi", "third.avi"});
    TProcessingForm form;
    auto* preview = form.findChild<QCheckBox*>("chkEnablePreview");
    EXPECT_TRUE(preview->isChecked());
    EXPECT_TRUE(form.findChild<QRadioButton*>("chkOpenOutputFolder")->isChecked());
    int shownWhenUnchecked = -1;
    QObject::connect(Preview(form), &TImageView::PictureShown, &form, [&] {
        if (shownWhenUnchecked < 0) {
            preview->click();
            shownWhenUnchecked = Preview(form)->PicturesShown();
        }
    });
    ASSERT_TRUE(Run(form));
    EXPECT_EQ(form.TasksStarted(), 3);
    EXPECT_EQ(shownWhenUnchecked, 1);
    EXPECT_EQ(Preview(form)->PicturesShown(), shownWhenUnchecked);
    EXPECT_FALSE(GetSettings().PreviewMovie);
    EXPECT_TRUE(SaveAndFreeSettings());
    EXPECT_FALSE(IniFile(GetSettingsFilePath()).ReadBool("Settings", "PreviewMovie", true));

    GetSettings().Shutdown = true;
    TProcessingForm next;
    EXPECT_FALSE(next.findChild<QCheckBox*>("chkEnablePreview")->isChecked());
    EXPECT_TRUE(next.findChild<QRadioButton*>("chkShutdown")->isChecked());
    EXPECT_FALSE(next.findChild<QRadioButton*>("chkOpenOutputFolder")->isChecked());
}

// Asked to shut down when done: the countdown runs from 60 and, at 0, asks the desktop to shut
// the computer down; the output folder does not open.
TEST_F(ProcessingTest, CountdownReachingZeroShutsDown) {
    GetSettings().Shutdown = true;
    AddTasks("clip.avi", {"first.avi"});
    QStringList texts;
    int requestsBeforeZero = -1;
    bool ticking = false;
    modals_.Queue([&](QDialog& dialog) {
        auto& countdown = static_cast<TShutDownForm&>(dialog);
        auto* info = countdown.findChild<QLabel*>("lblInfo");
        auto* timer = countdown.findChild<QTimer*>("Timer");
        ticking = timer->isActive() && timer->interval() == 1000;
        texts << info->text();
        for (int i = 0; i < 59; ++i) {
            countdown.TimerTimer();
            texts << info->text();
        }
        requestsBeforeZero = desktop_.shutdownRequests;
        countdown.TimerTimer();
        EXPECT_FALSE(timer->isActive());
        EXPECT_EQ(UnnamedControls(&dialog), QStringList{});
        return dialog.result();
    });
    TProcessingForm form;
    EXPECT_TRUE(form.findChild<QRadioButton*>("chkShutdown")->isChecked());
    ASSERT_TRUE(Run(form));
    EXPECT_EQ(modals_.shown, QStringList{"TShutDownForm"});
    EXPECT_TRUE(ticking);
    ASSERT_EQ(texts.size(), 60);
    EXPECT_EQ(texts.front(), "System will shutdown in 60 seconds");
    EXPECT_EQ(texts[1], "System will shutdown in 59 seconds");
    EXPECT_EQ(texts.back(), "System will shutdown in 1 seconds");
    EXPECT_EQ(requestsBeforeZero, 0);
    EXPECT_EQ(desktop_.shutdownRequests, 1);
    EXPECT_TRUE(desktop_.shellOpened.isEmpty());
    EXPECT_TRUE(GetSettings().Shutdown);
}

// The countdown runs by itself each second; Escape and Cancel end it without shutting down, the
// Shutdown button shuts down at once.
TEST(ShutDownFormTest, EscapeCancelsAndShutdownDoesItAtOnce) {
    FakeDesktop desktop;
    {
        TShutDownForm form;
        form.show();
        auto* info = form.findChild<QLabel*>("lblInfo");
        ASSERT_TRUE(PumpUntil([&] { return info->text() == ShutDownText(59); }, 5000));
        EXPECT_EQ(PressEscape(form), QDialog::Rejected);
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(form.findChild<QTimer*>("Timer")->isActive());
    }
    {
        TShutDownForm form;
        form.show();
        form.findChild<QPushButton*>("btnCancel")->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    EXPECT_EQ(desktop.shutdownRequests, 0);
    {
        TShutDownForm form;
        form.show();
        form.findChild<QPushButton*>("btnOk")->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_EQ(desktop.shutdownRequests, 1);
    EXPECT_TRUE(desktop.messages.empty());
    // A system that refuses to shut down is told: the countdown has closed.
    desktop.shutdownAccepted = false;
    {
        TShutDownForm form;
        form.show();
        form.findChild<QPushButton*>("btnOk")->click();
    }
    EXPECT_EQ(desktop.shutdownRequests, 2);
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, "The computer could not be shut down.");
}

namespace {

// Each stream's packets, hashed: what was encoded, not how the file was laid out.
QString StreamHashes(const QString& path) {
    QByteArray out;
    if (!RunFfmpeg({"-v", "error", "-i", path, "-map", "0", "-c", "copy", "-f", "streamhash",
                    "-hash", "md5", "-"},
                   &out))
        return {};
    return QString::fromUtf8(out);
}

}  // namespace

// Two at once make what one after another makes: the same names, the same encoded streams, the
// same outcomes. The setting is shown, kept, and a row shows each running task.
TEST_F(ProcessingTest, TwoAtOnceMakeWhatOneAfterAnotherMakes) {
    // Sources that differ, so a picture or a name that went to the wrong task shows.
    const std::pair<const char*, const char*> sources[] = {
        {"clip.avi", "a.avi"}, {"clip.mkv", "b.mkv"}, {"long.avi", "c.avi"}, {"clip.mp4", "d.mp4"}};
    std::map<int, QStringList> outcomes;
    std::map<int, std::map<QString, QString>> hashes;
    int mostRows = 0;
    for (const int simultaneous : {1, 2}) {
        SCOPED_TRACE(simultaneous);
        const QString output = dir_.File(QStringLiteral("out%1/").arg(simultaneous));
        GetTaskManager().Clear();
        for (const auto& [fixture, name] : sources)
            AddTasksInto(fixture, {name}, output);
        GetSettings().SimultaneousTasks = simultaneous;
        TProcessingForm form;
        auto* spin = form.findChild<QSpinBox*>("spinSimultaneous");
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->value(), simultaneous);
        auto* rows = form.findChild<QTreeWidget*>("RunningTasks");
        int most = 0;
        ASSERT_TRUE(Run(form, [&] { most = std::max(most, rows->topLevelItemCount()); }));
        if (simultaneous == 2)
            mostRows = most;
        EXPECT_EQ(form.TasksStarted(), 4);
        for (int i = 0; i < GetTaskManager().Count(); ++i) {
            const TConvertTaskBase& task = *GetTaskManager().Task(i);
            outcomes[simultaneous] << QStringLiteral("%1 %2")
                                          .arg(static_cast<int>(task.Outcome.Kind))
                                          .arg(task.Outcome.Outputs.join(',').remove(output));
        }
        for (const QString& name : Outputs(output))
            hashes[simultaneous][name] = StreamHashes(output + name);
    }
    EXPECT_EQ(mostRows, 2);
    EXPECT_EQ(outcomes[1], outcomes[2]);
    EXPECT_EQ(outcomes[1].size(), 4);
    ASSERT_EQ(hashes[1].size(), 4u);
    EXPECT_NE(hashes[1]["a.mp4"], hashes[1]["c.mp4"]);
    for (const auto& [name, hash] : hashes[1]) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(hash.isEmpty());
        EXPECT_EQ(hashes[2][name], hash);
    }
    EXPECT_TRUE(SaveAndFreeSettings());
    EXPECT_EQ(IniFile(GetSettingsFilePath()).ReadInteger("Settings", "SimultaneousTasks", 0), 2);
}

// Among tasks converted side by side, one whose source went away fails alone: the others are
// whole, and the end of the batch names it.
TEST_F(ProcessingTest, AFailingTaskAmongParallelOnesFailsAlone) {
    AddTasks("clip.avi", {"first.avi", "gone.avi", "third.avi"});
    ASSERT_TRUE(QFile::remove(dir_.File("gone.avi")));
    GetSettings().SimultaneousTasks = 3;
    QStringList failed;
    modals_.Queue([&](QDialog& dialog) {
        failed = static_cast<TBatchSummaryForm&>(dialog).FailedLines();
        return PressEscape(dialog);
    });
    TProcessingForm form;
    form.findChild<QSpinBox*>("spinSimultaneous")->setValue(3);
    ASSERT_TRUE(Run(form));
    EXPECT_EQ(failed, QStringList{"gone.avi: the source file is missing"});
    EXPECT_EQ(Outputs(Output()), (QStringList{"first.mp4", "third.mp4"}));
    for (const char* name : {"first.mp4", "third.mp4"}) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(Probe(Output() + name).duration, 3.0, 0.2);
        EXPECT_TRUE(DecodesCleanly(Output() + name));
    }
    EXPECT_EQ(GetTaskManager().Task(1)->Outcome.Kind, TOutcomeKind::Failed);
    EXPECT_TRUE(GetTaskManager().Task(1)->Checked);
    EXPECT_FALSE(GetTaskManager().Task(0)->Checked);
    EXPECT_FALSE(GetTaskManager().Task(2)->Checked);
}

// Stop during a parallel batch: every running task ends stopped, none of their files is kept,
// the task not begun is left as it was, and Pause held them all before.
TEST_F(ProcessingTest, StopDuringAParallelBatchLeavesNoFile) {
    AddTasks("long.avi", {"first.avi", "second.avi", "third.avi"});
    GetSettings().SimultaneousTasks = 2;
    desktop_.answers.push_back(mb::IdYes);
    TProcessingForm form;
    bool allPausedWhileAsked = false;
    desktop_.whileAsked = [&] {
        const auto& running = form.Batch().Running();
        allPausedWhileAsked = running.size() == 2 &&
                              std::all_of(running.begin(), running.end(),
                                          [](const auto& r) { return r->Conversion->Paused(); });
    };
    bool stopped = false;
    ASSERT_TRUE(Run(form, [&] {
        // Once both write their files.
        if (!stopped && form.Batch().Running().size() == 2 &&
            QDir(Output()).entryList(QDir::Files | QDir::Hidden).size() >= 2) {
            stopped = true;
            form.findChild<QPushButton*>("btnStop")->click();
        }
    }));
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(allPausedWhileAsked);
    EXPECT_EQ(form.TasksStarted(), 2);
    EXPECT_EQ(GetTaskManager().Task(0)->Outcome.Kind, TOutcomeKind::Stopped);
    EXPECT_EQ(GetTaskManager().Task(1)->Outcome.Kind, TOutcomeKind::Stopped);
    EXPECT_EQ(GetTaskManager().Task(2)->Outcome.Kind, TOutcomeKind::None);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(GetTaskManager().Task(i)->Checked) << i;
    EXPECT_EQ(QDir(Output()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    EXPECT_TRUE(desktop_.shellOpened.isEmpty());
    EXPECT_TRUE(modals_.shown.isEmpty());
}

// A task whose decoder ends short of the source goes once more with the other decoder where the
// decoding mode leaves the choice to the program, and not where the user chose one: a source cut
// to a third fails with both, and the task says it tried the other.
TEST_F(ProcessingTest, ADecoderThatEndsShortHandsTheTaskToTheOther) {
    for (const auto mode : {TUsingDecodingMode::Automatic, TUsingDecodingMode::DirectShowOnly}) {
        SCOPED_TRACE(static_cast<int>(mode));
        GetTaskManager().Clear();
        const QString source = dir_.File("cut.mp4");
        QFile::remove(source);
        ASSERT_TRUE(QFile::copy(Fixture("faststart.mp4"), source));
        ASSERT_TRUE(QFile::resize(source, QFileInfo(source).size() / 3));
        const TProfile profile =
            MakeProfile("avi", "avi", 0, {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}});
        ASSERT_TRUE(
            AddFilesToTaskManager({source}, profile, Output(), TUsingDecodingMode::DirectShowOnly)
                .isEmpty());
        auto* task = static_cast<TVideoConvertTask*>(GetTaskManager().Task(0));
        ASSERT_EQ(task->VideoInfo.decoderKind, TDecoderKind::DirectShow);
        GetSettings().UsingDecodingMode = mode;
        modals_.Queue([](QDialog& dialog) { return PressEscape(dialog); });  // the summary
        TProcessingForm form;
        ASSERT_TRUE(Run(form));
        EXPECT_EQ(task->Outcome.Kind, TOutcomeKind::Failed);
        EXPECT_EQ(task->VideoInfo.decoderKind, mode == TUsingDecodingMode::Automatic
                                                   ? TDecoderKind::BuiltIn
                                                   : TDecoderKind::DirectShow);
        EXPECT_EQ(QDir(Output()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }
}

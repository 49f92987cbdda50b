#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <algorithm>
#include <cstdint>

#include "MainFormSupport.h"
#include "core/ShellHelpers.h"
#include "engine/ConvertTask.h"
#include "ui/base/MultiStreamsMethod.h"
#include "ui/formatbar/CatalogMenuForm.h"
#include "ui/formatbar/FormatFrame.h"
#include "ui/preview/ImageView.h"
#include "ui/settingsframe/SettingsFrame.h"
#include "ui/tasklist/TaskListModel.h"
#include "ui/tasklist/TasksListView.h"

using namespace reelcast;
using namespace reelcast::test;

// The whole road through the main window: three files of different containers added, a
// catalogue entry picked in the format bar, Convert Now!, and three outputs that ffprobe reads
// as the entry says.
TEST_F(MainFormFixture, ConvertsThreeAddedFilesWithACatalogueEntry) {
    Show();
    AddFiles({Source("clip.avi", "first.avi"), Source("clip.mkv", "second.mkv"),
              Source("clip.mp4", "third.mp4")});
    ASSERT_EQ(GetTaskManager().Count(), 3);

    // "AVI" of "General Video" has one profile: a click picks it for the selected tasks.
    auto* avi = form_->FormatFrame()->findChild<QToolButton*>("btnFormat0_2");
    ASSERT_NE(avi, nullptr);
    avi->click();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetTaskManager().Task(i)->GetProfile().FileName.section('/', -1),
                  "AVI_MPEG4_MP3.xml");

    ASSERT_TRUE(form_->Actions().actConvertNow->isEnabled());
    ASSERT_TRUE(ConvertNowAndWait());
    // The processing window never held the main window up.
    EXPECT_EQ(modals_.shown, (QStringList{"TAnalysisVideoInfoForm"}));

    for (const char* name : {"first.avi", "second.avi", "third.avi"}) {
        SCOPED_TRACE(name);
        const ProbeResult probe = Probe(Output() + name);
        ASSERT_TRUE(probe.ok);
        EXPECT_EQ(probe.format, "avi");
        EXPECT_NEAR(probe.duration, 3.0, 0.25);
        ASSERT_NE(probe.First("video"), nullptr);
        EXPECT_EQ(probe.First("video")->codec, "mpeg4");
        EXPECT_EQ(probe.First("video")->width, 320);
        EXPECT_EQ(probe.First("video")->height, 240);
        ASSERT_NE(probe.First("audio"), nullptr);
        EXPECT_EQ(probe.First("audio")->codec, "mp3");
    }
    // Every task ran, and the list says so.
    EXPECT_EQ(GetTaskManager().CheckedCount(), 0);
    EXPECT_EQ(form_->StatusText(), "Total 3 task(s), 0 Checked, Ready to Encoding...");
    EXPECT_FALSE(form_->Actions().actConvertNow->isEnabled());
}

namespace {

// The frequency of a file's sound, from how often its first channel crosses zero.
double ToneOf(const QString& path) {
    QByteArray pcm;
    if (!RunFfmpeg({"-i", path, "-map", "0:a:0", "-ac", "1", "-f", "s16le", "-"}, &pcm))
        return 0;
    const auto* samples = reinterpret_cast<const int16_t*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    const ProbeResult probe = Probe(path);
    if (count < 2 || !probe.First("audio"))
        return 0;
    int crossings = 0;
    for (qsizetype i = 1; i < count; ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    return crossings / 2.0 / (static_cast<double>(count) / probe.First("audio")->sampleRate);
}

}  // namespace

// The sound track chosen for a task is the task's: opening and closing the edit window and
// playing and stopping the preview, which all decode the task's source, leave it as chosen, and
// the output carries it (the second track's tone, 880 Hz against the first's 440 Hz).
TEST_F(MainFormFixture, TheChosenSoundTrackSurvivesTheEditWindowAndThePreview) {
    ASSERT_TRUE(WriteMultiStreamsMethod(TMultiStreamsMethod::SelectByUser));
    Show();
    ExpectAnalysis();
    modals_.Queue([](QDialog& dialog) {
        dialog.findChild<QComboBox*>("cbAudioStream")->setCurrentIndex(1);
        return int(QDialog::Accepted);
    });
    desktop_.openAnswers.push_back({Source("twoaudio.mkv", "concert.mkv")});
    form_->Actions().actAddFiles->trigger();
    ASSERT_EQ(GetTaskManager().Count(), 1);
    form_->TasksList()->setCurrentIndex(form_->TaskModel()->index(0, 0));

    // The edit window plays the source, then is cancelled.
    bool played = false;
    modals_.Queue([&](QDialog& dialog) {
        dialog.show();
        auto* view = dialog.findChild<TImageView*>("OriginalImage");
        played = PumpUntil([&] { return view->PicturesShown() > 0; }, 30000);
        dialog.findChild<QPushButton*>("btnCancel")->click();
        return dialog.result();
    });
    form_->Actions().actEdit->trigger();
    EXPECT_TRUE(played);
    // The preview plays it and is stopped.
    auto* preview = form_->SettingsFrame()->findChild<TImageView*>("PreviewImage");
    const int before = preview->PicturesShown();
    form_->SettingsFrame()->findChild<QToolButton*>("btnPlay")->click();
    EXPECT_TRUE(PumpUntil([&] { return preview->PicturesShown() > before; }, 30000));
    form_->SettingsFrame()->findChild<QToolButton*>("btnStop")->click();

    ASSERT_TRUE(ConvertNowAndWait());
    const QString output = Output() + "concert.mp4";
    ASSERT_TRUE(Probe(output).ok);
    EXPECT_NEAR(ToneOf(Fixture("twoaudio.mkv")), 440, 20);  // the first track, as a check
    EXPECT_NEAR(ToneOf(output), 880, 20);
}

// While a batch runs the main window stays usable: the running task's row cannot be edited,
// unchecked or removed and the settings do not take edits for it, a task checked meanwhile joins
// the batch, and the title shows how far the batch has got.
TEST_F(MainFormFixture, TheMainWindowStaysUsableWhileABatchRuns) {
    Show();
    AddFiles({Source("long.avi", "one.avi"), Source("clip.avi", "two.avi")});
    ASSERT_EQ(GetTaskManager().Count(), 2);
    TTaskListModel& model = *form_->TaskModel();
    const QModelIndex one = model.index(0, 0), two = model.index(1, 0);
    ASSERT_TRUE(model.setData(two, Qt::Unchecked, Qt::CheckStateRole));

    bool tried = false, editable = true, settingsEnabled = true, joined = false;
    QStringList titles;
    ASSERT_TRUE(ConvertNowAndWait([&] {
        if (!titles.contains(form_->windowTitle()))
            titles << form_->windowTitle();
        if (tried || !GetTaskManager().Task(0)->Busy())
            return;
        tried = true;
        form_->TasksList()->setCurrentIndex(one);
        editable = form_->Actions().actEdit->isEnabled();
        settingsEnabled = form_->SettingsFrame()->isEnabled();
        form_->TasksList()->selectionModel()->select(
            one, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        form_->Actions().actRemove->trigger();
        EXPECT_FALSE(model.setData(one, Qt::Unchecked, Qt::CheckStateRole));
        // Another row is the user's to change, and checking it puts it into the batch.
        form_->TasksList()->setCurrentIndex(two);
        EXPECT_TRUE(form_->Actions().actEdit->isEnabled());
        EXPECT_TRUE(form_->SettingsFrame()->isEnabled());
        joined = model.setData(two, Qt::Checked, Qt::CheckStateRole);
    }));
    ASSERT_TRUE(tried);
    EXPECT_FALSE(editable);
    EXPECT_FALSE(settingsEnabled);
    EXPECT_TRUE(joined);
    ASSERT_EQ(GetTaskManager().Count(), 2);  // the running task was not removed
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(GetTaskManager().Task(i)->Outcome.Kind, TOutcomeKind::Converted) << i;
        EXPECT_FALSE(GetTaskManager().Task(i)->Checked) << i;
    }
    EXPECT_NEAR(Probe(Output() + "one.mp4").duration, 10.0, 0.25);
    EXPECT_NEAR(Probe(Output() + "two.mp4").duration, 3.0, 0.25);
    EXPECT_TRUE(std::any_of(titles.begin(), titles.end(), [](const QString& title) {
        return QRegularExpression(QStringLiteral("^\\d+% \u2014 Reelcast")).match(title).hasMatch();
    })) << titles.join(" | ").toStdString();
    EXPECT_EQ(form_->windowTitle(), titles.front());  // the plain title again
}

// Closing the main window during a batch asks first: No keeps it converting, Yes stops it,
// keeps nothing unfinished, and closes.
TEST_F(MainFormFixture, ClosingDuringABatchAsksAndStopsIt) {
    Show();
    AddFiles({Source("long.avi", "one.avi")});
    desktop_.answers = {mb::IdNo, mb::IdYes};
    bool stillRunning = false, closed = false;
    ConvertNowAndWait([&] {
        if (closed || !GetTaskManager().Task(0)->Busy())
            return;
        form_->close();
        stillRunning = form_->isVisible() && form_->Batch();
        closed = form_->close();
    });
    EXPECT_TRUE(stillRunning);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form_->Batch());
    ASSERT_EQ(desktop_.messages.size(), 2u);
    EXPECT_EQ(desktop_.messages[0].text,
              "Tasks are being converted. Stop converting and close Reelcast?");
    EXPECT_EQ(GetTaskManager().Task(0)->Outcome.Kind, TOutcomeKind::Stopped);
    EXPECT_EQ(QDir(Output()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

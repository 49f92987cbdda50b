/*
 * Drives the whole edit window over a task read from a real media file, through its controls and
 * found by their object names. Load copies the task's crop, zoom, deinterlacing and split settings
 * into the controls, the edits stay in the window, and OK writes them back if the engine accepts
 * them, while Cancel and Escape leave the task alone. Several tests overwrite the source's
 * duration after the file was read, to get round numbers for splitting without a long file. The
 * preview tests show the window and wait for pictures before they touch the previews, which exist
 * only while it plays.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <array>
#include <memory>

#include "UiTest.h"
#include "engine/ConversionResult.h"
#include "engine/ConvertTask.h"
#include "engine/Playback.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/QtPrint.h"
#include "ui/edit/AdvanceForm.h"
#include "ui/edit/EditTask.h"
#include "ui/edit/EditTimes.h"
#include "ui/edit/InputQueryForm.h"
#include "ui/edit/PreviewLayout.h"
#include "ui/edit/SegmentSpan.h"
#include "ui/edit/SplitItemFrame.h"
#include "ui/preview/CropFrame.h"
#include "ui/preview/ImageView.h"
#include "ui/preview/OriginalPreviewHelper.h"
#include "ui/preview/OutputPreviewHelper.h"

using namespace reelcast;

namespace {

// The profile's frame size, "" for the cropped source's.
TProfile Profile(const char* size = "") {
    // Leaves the "s" parameter out altogether instead of passing an empty one, so that the output
    // size comes from the source and its crop.
    if (*size == 0)
        return test::MakeProfile("avi", "avi", 0, {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}});
    return test::MakeProfile("avi", "avi", 0,
                             {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}, {"s", size}});
}

// The window over a task of a real ten-second source, as the main window opens it.
class EditWindowTest : public ::testing::Test {
  protected:
    // Tests that need another source call Use again, which replaces this task.
    void SetUp() override { Use("long.avi"); }
    void Use(const char* fixture, const char* size = "") {
        // The window holds a plain pointer to the task, so it has to go before the task is
        // replaced.
        form_.reset();
        task_ = std::make_unique<TVideoConvertTask>(test::Fixture(fixture));
        // ASSERT_TRUE leaves only this function when it fails; the test that called Use goes on.
        ASSERT_TRUE(task_->VideoInfo.Read(true, BuiltInOnly));
        task_->ApplyProfile(Profile(size));
    }
    TAdvanceForm& Open() {
        // A new window each time, so that what a second Open shows can only come from the task.
        form_ = std::make_unique<TAdvanceForm>();
        form_->Load(task_.get());
        return *form_;
    }
    template <typename T = QPushButton>
    T* Control(const char* name) {
        T* w = form_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString Summary() { return Control<QLabel>("lblClipsInfo")->text(); }
    void SetMode(TSplitMode mode) {
        // The entries of the box stand in the order of the TSplitMode values.
        Control<QComboBox>("cbSplitMode")->setCurrentIndex(static_cast<int>(mode));
    }
    // The points as the rows store them, with -1 for an open start or end, so that they can be
    // compared with what Saved returns.
    std::vector<std::pair<double, double>> RowTimes() {
        std::vector<std::pair<double, double>> rows;
        for (const TSplitItemFrame* f : form_->Frames())
            rows.emplace_back(f->Start(), f->End());
        return rows;
    }
    std::vector<std::pair<double, double>> Saved() {
        std::vector<std::pair<double, double>> rows;
        for (const auto& s : task_->SplitInfo.Segments)
            rows.emplace_back(s->StartTime, s->EndTime);
        return rows;
    }
    // Answers the clip number question with text.
    void AnswerClips(const QString& text) {
        // The answer is queued before the click that opens the question, because that click does
        // not return until the dialog is closed. The text is captured by value, as the lambda runs
        // after AnswerClips has returned.
        modals_.Queue([text](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("edtValue"))->setText(text);
            dialog.accept();
            return dialog.result();
        });
    }
    // Keeps the event loop running until both previews have shown enough pictures. It returns
    // false when the time runs out, so callers wrap it in ASSERT_TRUE.
    bool Playing(int pictures = 3) {
        auto* original = Control<TImageView>("OriginalImage");
        auto* output = Control<TImageView>("OutputImage");
        return test::PumpUntil(
            [&] {
                return original->PicturesShown() >= pictures && output->PicturesShown() >= pictures;
            },
            30000);
    }

    test::FakeDesktop desktop_;
    test::ModalRecorder modals_;
    // Declared before form_, so that the window, which points to the task, is destroyed first.
    std::unique_ptr<TVideoConvertTask> task_;
    std::unique_ptr<TAdvanceForm> form_;
};

using Rows = std::vector<std::pair<double, double>>;

}  // namespace

// The crop is given as left, top, right, bottom. The output size follows from it: 320 - 8 - 12 =
// 300 by 240 - 4 - 16 = 220.
TEST_F(EditWindowTest, LoadShowsTheTask) {
    // A window without a task shows the default of its zoom box.
    TAdvanceForm fresh;
    EXPECT_EQ(fresh.findChild<QComboBox*>("cbZoom")->currentText(), "Keep Original");
    task_->Crop = {8, 4, 12, 16};
    task_->ZoomMode = TZoomMode::Full;
    Open();
    EXPECT_EQ(form_->windowTitle(), "Advance Video Edit");
    EXPECT_EQ(Control<QLabel>("lblOriginalTitle")->text(),
              "Original Video (Actual Size: 320 x 240)");
    EXPECT_EQ(Control<QLabel>("lblTime")->text(), "00:00:00 / 00:00:10");
    // The position bar counts hundredths of a second.
    EXPECT_EQ(Control<QSlider>("TrackBar")->maximum(),
              static_cast<int>(task_->SourceDuration() * 100));
    auto* zoom = Control<QComboBox>("cbZoom");
    ASSERT_EQ(zoom->count(), 5);
    EXPECT_EQ(zoom->itemText(2), "Pan and Scan");
    EXPECT_EQ(zoom->currentIndex(), 1);
    EXPECT_EQ(Control<QSpinBox>("edtCropLeft")->value(), 8);
    EXPECT_EQ(Control<QSpinBox>("edtCropBottom")->value(), 16);
    // A margin box goes up to the full size of the source; the pair of margins is limited
    // separately, as the end of this test shows.
    EXPECT_EQ(Control<QSpinBox>("edtCropLeft")->maximum(), 320);
    EXPECT_EQ(Control<QSpinBox>("edtCropTop")->maximum(), 240);
    // Without a frame size in the profile the output is the cropped source.
    EXPECT_EQ(Control<QLabel>("lblOutputTitle")->text(), "Output Video (Actual Size: 300 x 220)");
    Control<QSpinBox>("edtCropLeft")->setValue(80);
    // 320 - 80 - 12 = 228; the height stays.
    EXPECT_EQ(Control<QLabel>("lblOutputTitle")->text(), "Output Video (Actual Size: 228 x 220)");
    // A size set from outside wins over the cropped source's.
    form_->SetOverrideSize(QSize(352, 288));
    EXPECT_EQ(Control<QLabel>("lblOutputTitle")->text(), "Output Video (Actual Size: 352 x 288)");
    // Margins that meet leave one pixel.
    Control<QSpinBox>("edtCropRight")->setValue(320);
    // With 80 cropped at the left, at most 320 - 80 - 1 = 239 can go at the right.
    EXPECT_EQ(Control<QSpinBox>("edtCropRight")->value(), 239);
    EXPECT_EQ(Control<QTabWidget>("SettingsPageControl")->currentWidget()->objectName(),
              "ZoomCropTabSheet");
    form_->show();
    EXPECT_TRUE(test::UnnamedControls(form_.get()).isEmpty())
        << test::UnnamedControls(form_.get()).join(",").toStdString();
}

TEST_F(EditWindowTest, SplitByTimeGivesOpenEndsAndReopensAsSaved) {
    // Set after the file was read and before Open, as the window takes the length from the task.
    task_->VideoInfo.duration = 1500;
    Open();
    Control<QSpinBox>("edtSplitTime")->setValue(600);
    SetMode(TSplitMode::ByTime);
    // Cuts every 600 s in 1500 s leave a last piece of 300 s. The first start and the last end are
    // stored open instead of as 0 and 1500.
    EXPECT_EQ(RowTimes(), (Rows{{-1, 600}, {600, 1200}, {1200, -1}}));
    EXPECT_EQ(Summary(), "Limit Each Segment to 600 seconds, 3 Segments(Total), Duration:00:25:00");
    Control<QCheckBox>("chkWholeOne")->setChecked(true);  // not taken outside manual mode
    Control("btnOK")->click();
    EXPECT_EQ(form_->result(), QDialog::Accepted);
    EXPECT_EQ(task_->SplitInfo.SplitMode, TSplitMode::ByTime);
    EXPECT_EQ(task_->SplitInfo.SplitTime, 600);
    EXPECT_FALSE(task_->SplitInfo.WholeOne);
    EXPECT_EQ(Saved(), (Rows{{-1, 600}, {600, 1200}, {1200, -1}}));
    for (const auto& s : task_->SplitInfo.Segments)
        EXPECT_TRUE(s->Checked);

    // The saved times are the same as generated ones would be, so the setting and the rows are
    // both checked here.
    Open();  // exactly the saved segments, not generated again
    EXPECT_EQ(Control<QComboBox>("cbSplitMode")->currentIndex(), 1);
    EXPECT_EQ(RowTimes(), (Rows{{-1, 600}, {600, 1200}, {1200, -1}}));
    EXPECT_EQ(Control<QSpinBox>("edtSplitTime")->value(), 600);
    // A new length makes the rows again.
    Control<QSpinBox>("edtSplitTime")->setValue(1000);
    // In this mode a change of the length is enough; the mode need not be chosen again.
    EXPECT_EQ(RowTimes(), (Rows{{-1, 1000}, {1000, -1}}));
}

// The button turns a number of clips into a length in whole seconds, rounded up: 100 / 3 gives 34.
// Rounding down to 33 would leave a fourth piece of 1 s.
TEST_F(EditWindowTest, AverageAsksForTheClipNumber) {
    task_->VideoInfo.duration = 100;
    Open();
    SetMode(TSplitMode::ByTime);
    AnswerClips("3");
    Control("btnAverage")->click();
    // The recorder notes each dialog by its class name.
    EXPECT_EQ(modals_.shown, QStringList{"TInputQueryForm"});
    EXPECT_EQ(Control<QSpinBox>("edtSplitTime")->value(), 34);
    EXPECT_EQ(RowTimes(), (Rows{{-1, 34}, {34, 68}, {68, -1}}));

    // Text that is not a whole number, and a number of no clips, change nothing.
    for (const char* wrong : {"abc", "2.5", "0", "-4", ""}) {
        SCOPED_TRACE(wrong);
        // Cleared in each round, so that exactly one new message is expected for each wrong
        // answer.
        desktop_.messages.clear();
        AnswerClips(QString::fromLatin1(wrong));
        Control("btnAverage")->click();
        ASSERT_EQ(desktop_.messages.size(), 1u);
        EXPECT_EQ(desktop_.messages[0].text, "Invaild Input!");
        EXPECT_EQ(Control<QSpinBox>("edtSplitTime")->value(), 34);
        EXPECT_EQ(form_->Frames().size(), 3u);
    }
    // The default answer is two clips; Cancel changes nothing either.
    modals_.Queue([](QDialog& dialog) {
        // Checks inside the answer see the dialog as it opens, before anything is typed.
        EXPECT_EQ(dialog.windowTitle(), "Split By Clip Number");
        EXPECT_EQ(dialog.findChild<QLineEdit*>("edtValue")->text(), "2");
        dialog.accept();
        return dialog.result();
    });
    Control("btnAverage")->click();
    EXPECT_EQ(RowTimes(), (Rows{{-1, 50}, {50, -1}}));
    // No answer is queued for this question, so the recorder closes it as Escape would.
    Control("btnAverage")->click();  // Escape
    EXPECT_EQ(RowTimes(), (Rows{{-1, 50}, {50, -1}}));
}

// More pieces than a task may have are refused in the engine's words; the window keeps what it
// had.
TEST_F(EditWindowTest, SplitTimesAndClipNumbersGivingTooManyPiecesAreRefused) {
    // 1001 s is the shortest whole length that pieces of 1 s cut into more than 1000.
    task_->VideoInfo.duration = 1001;
    task_->SplitInfo.SplitTime = 1;
    // The saved length of 1 s would give 1001 pieces, while 2 s gives 501. The box is corrected
    // while loading, without a message.
    Open();
    // A saved length giving too many is raised to the shortest that does not.
    EXPECT_EQ(Control<QSpinBox>("edtSplitTime")->value(), 2);
    Control<QSpinBox>("edtSplitTime")->setValue(600);
    SetMode(TSplitMode::ByTime);
    ASSERT_EQ(RowTimes(), (Rows{{-1, 600}, {600, -1}}));
    const QString words = "pieces of 1 s cut 1001 s into more than 1000 pieces";
    Control<QSpinBox>("edtSplitTime")->setValue(1);
    // A single message also means that putting the old value back into the box does not start
    // another check.
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text,
              "Invalid Split Time: " + words + ". Previous value resumed.");
    EXPECT_EQ(Control<QSpinBox>("edtSplitTime")->value(), 600);
    EXPECT_EQ(RowTimes(), (Rows{{-1, 600}, {600, -1}}));

    // 1001 s in 1001 clips is 1 s each, the same length that was refused above, which is why the
    // same words come back.
    AnswerClips("1001");
    Control("btnAverage")->click();
    ASSERT_EQ(desktop_.messages.size(), 2u);
    EXPECT_EQ(desktop_.messages[1].text, "Invalid Clip Number: " + words + ".");
    EXPECT_EQ(Control<QSpinBox>("edtSplitTime")->value(), 600);
    EXPECT_EQ(form_->Frames().size(), 2u);
    // More clips than the file has seconds, in pieces of a second or more.
    AnswerClips("1000");
    // 1001 / 1000 is rounded up to 2 s, so asking for 1000 clips gives 501. The limit applies to
    // the pieces that come out, not to the number typed.
    Control("btnAverage")->click();
    EXPECT_EQ(desktop_.messages.size(), 2u);
    EXPECT_EQ(Control<QSpinBox>("edtSplitTime")->value(), 2);
    EXPECT_EQ(form_->Frames().size(), 501u);
    Control("btnOK")->click();
    EXPECT_EQ(form_->result(), QDialog::Accepted);
    EXPECT_EQ(task_->SplitInfo.SplitTime, 2);
    EXPECT_EQ(task_->SplitInfo.Segments.size(), 501u);
}

// OK gives the task only what a new task could be made with, and says why not in the engine's
// words.
TEST_F(EditWindowTest, OkRefusesACropOrSegmentsTheEngineRefuses) {
    // The crop and the segment are both wrong, to show that OK reports all problems in one
    // message, a line for each.
    task_->VideoInfo.duration = 10;
    task_->SplitInfo.Segments.push_back(
        std::make_unique<TSplitSegment>(TSplitSegment{true, 20, -1}));
    Open();
    // 240 - 119 - 120 leaves one row of pixels. The margin boxes accept that much, but the engine
    // does not.
    Control<QSpinBox>("edtCropTop")->setValue(119);
    Control<QSpinBox>("edtCropBottom")->setValue(120);
    Control("btnOK")->click();
    // Rejected is also the result of a QDialog that was never closed, so this says that OK did not
    // accept.
    EXPECT_EQ(form_->result(), QDialog::Rejected);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text,
              "long.avi: the crop 0,119,0,120 leaves no picture of 320x240\n"
              "long.avi: the segment starting at 20 s starts past the end (10 s)");
    // Neither part of the task may be written when one of them is refused, or the task would hold
    // half an edit.
    EXPECT_EQ(task_->Crop, TEdges{});
    EXPECT_EQ(Saved(), (Rows{{20, -1}}));

    // The same window goes on after the refusal: once both values are corrected, OK takes them.
    Control<QSpinBox>("edtCropBottom")->setValue(0);
    form_->Frames()[0]->SetPoints(2, -1);
    Control("btnOK")->click();
    EXPECT_EQ(form_->result(), QDialog::Accepted);
    EXPECT_EQ(task_->Crop, (TEdges{0, 119, 0, 0}));
    EXPECT_EQ(Saved(), (Rows{{2, -1}}));
}

TEST_F(EditWindowTest, NoMoreSegmentsThanATaskMayHave) {
    // The rows are loaded as the task has them, even beyond the limit, so that the user can see
    // and remove them.
    for (int i = 0; i < 1001; ++i)
        task_->SplitInfo.Segments.push_back(std::make_unique<TSplitSegment>());
    Open();
    ASSERT_EQ(form_->Frames().size(), 1001u);
    // The message counts the row that would be added, 1001 + 1 = 1002, and no row is made.
    Control("btnAddSegment")->click();
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text,
              "Cannot add a segment: 1002 segments are more than the 1000 one task may have.");
    EXPECT_EQ(form_->Frames().size(), 1001u);
    Control("btnOK")->click();
    ASSERT_EQ(desktop_.messages.size(), 2u);
    EXPECT_EQ(desktop_.messages[1].text,
              "long.avi: 1001 segments are more than the 1000 one task may have");
    EXPECT_EQ(form_->result(), QDialog::Rejected);
    // Exactly 1000 segments are allowed, so removing one row is enough.
    form_->Frames().back()->findChild<QToolButton*>("btnRemove")->click();
    Control("btnOK")->click();
    EXPECT_EQ(form_->result(), QDialog::Accepted);
    EXPECT_EQ(task_->SplitInfo.Segments.size(), 1000u);
}

// Without rows the summary counts the whole file as one segment. A new row covers the whole file
// too, so three rows add up to 30 s for a source of 10 s.
TEST_F(EditWindowTest, ManualSegmentsAddMoveAndRemove) {
    Open();
    EXPECT_EQ(Summary(), "Split By Manual, 1 Segments(Total), Duration:00:00:10");
    EXPECT_FALSE(Control("btnMoveUp")->isEnabled());
    EXPECT_FALSE(Control("btnMoveDown")->isEnabled());
    for (int i = 0; i < 3; ++i)
        Control("btnAddSegment")->click();
    ASSERT_EQ(form_->Frames().size(), 3u);
    EXPECT_EQ(Summary(), "Split By Manual, 3 Segments(Total), Duration:00:00:30");
    TSplitItemFrame* last = form_->Frames()[2];
    // The row added last is selected, and the move buttons follow its place: up is possible, down
    // is not.
    EXPECT_EQ(form_->SelectedFrame(), last);
    EXPECT_FALSE(form_->Frames()[0]->Selected());
    EXPECT_TRUE(Control("btnMoveUp")->isEnabled());
    EXPECT_FALSE(Control("btnMoveDown")->isEnabled());

    // Shortens the row to 2 s. The total is read after the moves below: 2 + 10 + 10 = 22 s, so it
    // must not depend on the order.
    form_->Frames()[0]->SetPoints(2, 4);
    Control("btnMoveUp")->click();
    // Moving changes the order of the same row objects and numbers them anew; the selection stays
    // with the row that moved.
    EXPECT_EQ(form_->Frames()[1], last);
    EXPECT_EQ(last->findChild<QLabel*>("lblSegmentName")->text(), "Segment 02");
    EXPECT_TRUE(Control("btnMoveDown")->isEnabled());
    Control("btnMoveUp")->click();
    EXPECT_EQ(form_->Frames()[0], last);
    EXPECT_FALSE(Control("btnMoveUp")->isEnabled());
    EXPECT_EQ(Summary(), "Split By Manual, 3 Segments(Total), Duration:00:00:22");

    // A removed row goes once its own click has returned; the row now at its place is selected.
    QPointer<TSplitItemFrame> removed = last;
    last->findChild<QToolButton*>("btnRemove")->click();
    ASSERT_EQ(form_->Frames().size(), 2u);
    EXPECT_EQ(form_->SelectedFrame(), form_->Frames()[0]);
    EXPECT_EQ(form_->Frames()[0]->findChild<QLabel*>("lblSegmentName")->text(), "Segment 01");
    // The row left the list at once but is deleted from the event loop, because its own button's
    // click was still running. QPointer turns null when that has happened.
    EXPECT_TRUE(test::PumpUntil([&] { return removed.isNull(); }, 5000));
    for (int i = 0; i < 2; ++i)
        form_->Frames().back()->findChild<QToolButton*>("btnRemove")->click();
    EXPECT_TRUE(form_->Frames().empty());
    EXPECT_EQ(Summary(), "Split By Manual, 1 Segments(Total), Duration:00:00:10");
    EXPECT_FALSE(Control("btnMoveUp")->isEnabled());
    EXPECT_FALSE(Control("btnMoveDown")->isEnabled());

    Control("btnAddSegment")->click();
    Control<QCheckBox>("chkWholeOne")->setChecked(true);
    Control("btnOK")->click();
    EXPECT_EQ(task_->SplitInfo.SplitMode, TSplitMode::Manual);
    // Manual mode is the one in which the check box is taken over; splitting by time leaves it
    // false.
    EXPECT_TRUE(task_->SplitInfo.WholeOne);
    EXPECT_EQ(Saved(), (Rows{{-1, -1}}));
}

// The summary's total follows the rows' durations as they change: typed key by key, or dragged.
TEST_F(EditWindowTest, SummaryFollowsTypedAndDraggedPoints) {
    Open();
    form_->show();
    Control("btnAddSegment")->click();
    Control("btnAddSegment")->click();
    ASSERT_EQ(form_->Frames().size(), 2u);
    EXPECT_EQ(Summary(), "Split By Manual, 2 Segments(Total), Duration:00:00:20");
    TSplitItemFrame* first = form_->Frames()[0];
    auto* out = first->findChild<QLineEdit*>("edtOutPoint");
    QTest::keyClick(out, Qt::Key_A, Qt::ControlModifier);
    const std::pair<const char*, const char*> typed[] = {
        {"0", "00:00:20"}, {":", "00:00:20"}, {"0", "00:00:20"},
        {":", "00:00:20"}, {"4", "00:00:14"}, {"\b", "00:00:20"},
    };
    for (const auto& [key, total] : typed) {
        // The "\b" entry takes the 4 back, so the text ends in a colon again and the total returns
        // to the stored one.
        QTest::keyClick(out, key[0]);
        EXPECT_EQ(Summary(), QString("Split By Manual, 2 Segments(Total), Duration:") + total)
            << "after " << out->text().toStdString();
    }
    // No Return is pressed: the text "0:0:3" alone brings the total to 3 + 10 = 13 s.
    QTest::keyClicks(out, "3");
    EXPECT_EQ(Summary(), "Split By Manual, 2 Segments(Total), Duration:00:00:13");

    // The second row's out point dragged to the bar's middle; the bar's area lies inside a
    // border of one pixel.
    TSplitItemFrame* second = form_->Frames()[1];
    auto* bar = second->findChild<QWidget*>("Gauge");
    const TSegmentSpan span = second->Span();
    // Widget pixel span.Right is area pixel span.Right - 1, the last one of the segment, so the
    // press lands on the out handle.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(span.Right, 5));
    QTest::mouseMove(bar, QPoint(span.Right / 2 + 1, 5));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(span.Right / 2 + 1, 5));
    ASSERT_GT(second->End(), 0);
    // The 3 is the first row's typed length. The second row's start is still open, so
    // EffectiveStart is used; Start would bring -1 into the sum.
    EXPECT_EQ(Summary(), "Split By Manual, 2 Segments(Total), Duration:" +
                             TimeText(3 + second->End() - second->EffectiveStart()));
}

// Pieces limited by size have no times known beforehand, so the window shows no rows, and OK
// clears the segments that the task had.
TEST_F(EditWindowTest, BySizeKeepsNoSegments) {
    task_->SplitInfo.SplitMode = TSplitMode::BySize;
    task_->SplitInfo.SplitSizeMB = 700;
    task_->SplitInfo.Segments.push_back(std::make_unique<TSplitSegment>(TSplitSegment{true, 1, 2}));
    Open();
    EXPECT_TRUE(form_->Frames().empty());
    EXPECT_EQ(Summary(), "Limit Each Segment to 700 MBytes, Duration:00:00:10");
    // The window is not shown here, so isVisible would be false in any case. isVisibleTo tells
    // whether the panel would appear together with the window.
    EXPECT_FALSE(Control<QWidget>("SplitManualPanel")->isVisibleTo(form_.get()));
    Control<QSpinBox>("edtSplitSize")->setValue(650);
    EXPECT_EQ(Summary(), "Limit Each Segment to 650 MBytes, Duration:00:00:10");
    Control("btnOK")->click();
    EXPECT_TRUE(task_->SplitInfo.Segments.empty());
    EXPECT_EQ(task_->SplitInfo.SplitSizeMB, 650);
}

// Both ways of leaving are tried on the same task, so a change that slipped through the first
// would also upset the second.
TEST_F(EditWindowTest, CancelLeavesTheTaskAsItWas) {
    task_->Crop = {4, 8, 12, 16};
    task_->SplitInfo.Segments.push_back(
        std::make_unique<TSplitSegment>(TSplitSegment{false, 1, 3}));
    for (const char* how : {"btnCancel", "Escape"}) {
        SCOPED_TRACE(how);
        Open();
        Control<QSpinBox>("edtCropLeft")->setValue(40);
        Control<QComboBox>("cbZoom")->setCurrentIndex(4);
        Control("btnAddSegment")->click();
        // The length is changed before the mode, so the rows are made with 3 s and nothing in the
        // window matches the task any more.
        Control<QSpinBox>("edtSplitTime")->setValue(3);
        SetMode(TSplitMode::ByTime);
        if (QString(how) == "Escape")
            test::PressEscape(*form_);
        else
            Control(how)->click();
        EXPECT_EQ(form_->result(), QDialog::Rejected);
        EXPECT_EQ(task_->Crop, (TEdges{4, 8, 12, 16}));
        EXPECT_EQ(task_->ZoomMode, TZoomMode::LetterBox);
        EXPECT_EQ(task_->SplitInfo.SplitMode, TSplitMode::Manual);
        EXPECT_EQ(task_->SplitInfo.SplitTime, 1600);
        ASSERT_EQ(task_->SplitInfo.Segments.size(), 1u);
        // The segment was unchecked at the start, which tells it apart from one written anew by
        // the window.
        EXPECT_FALSE(task_->SplitInfo.Segments[0]->Checked);
    }
}

TEST_F(EditWindowTest, EditTaskReportsOk) {
    // Runs while EditTask is waiting in its dialog, so the edits and the click on OK happen before
    // the call returns.
    modals_.Queue([](QDialog& dialog) {
        dialog.findChild<QSpinBox*>("edtCropTop")->setValue(30);
        dialog.findChild<QComboBox*>("cbZoom")->setCurrentIndex(2);
        dialog.findChild<QPushButton*>("btnOK")->click();
        return dialog.result();
    });
    TEditOptions merged;
    // The rest of the window, the crop and zoom settings and OK, has to work without the split
    // page.
    merged.ShowSplitPage = false;
    EXPECT_TRUE(EditTask(nullptr, *task_, merged));
    EXPECT_EQ(task_->Crop, (TEdges{0, 30, 0, 0}));
    EXPECT_EQ(task_->ZoomMode, TZoomMode::PanAndScan);
    // With no answer queued the window is left by Escape, and EditTask returns false.
    EXPECT_FALSE(EditTask(nullptr, *task_));  // Escape
    EXPECT_EQ(modals_.shown, (QStringList{"TAdvanceForm", "TAdvanceForm"}));
}

// Previews stand side by side with a gap of 8 and are centred. In the first case 36 + 340 + 8 =
// 384 is the second one's left, and 384 + 340 leaves 36 again at the right. A single preview is
// centred alone, (760 - 340) / 2 = 210. A preview that is switched off gets an empty rectangle,
// and an area too small gives sizes of 0, not negative ones.
TEST(PreviewLayoutTest, PlacesFollowTheArea) {
    struct Case {
        int width, height;
        bool original, output;
        QRect expectedOriginal, expectedOutput;
    };
    const Case cases[] = {
        {760, 300, true, true, {36, 18, 340, 256}, {384, 18, 340, 256}},  // height bound
        {760, 300, true, false, {210, 18, 340, 256}, {}},                 // one preview
        {760, 300, false, true, {}, {210, 18, 340, 256}},
        {400, 600, true, true, {8, 226, 188, 140}, {204, 226, 188, 140}},  // width bound
        {10, 10, true, true, {1, 18, 0, 0}, {9, 18, 0, 0}},                // nothing fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << c.original << c.output);
        const TPreviewPlaces places = PlacePreviews(c.width, c.height, c.original, c.output);
        EXPECT_EQ(places.Original, c.expectedOriginal);
        EXPECT_EQ(places.Output, c.expectedOutput);
    }
}

TEST_F(EditWindowTest, ShowBoxesKeepOnePreview) {
    Open();
    form_->show();
    auto* original = Control<QCheckBox>("chkShowOriginal");
    auto* output = Control<QCheckBox>("chkShowOutput");
    auto* panel = Control<QWidget>("PreviewPanel");
    // Works the places out from the panel's present size, so the same check holds before and after
    // the window is resized.
    auto expect = [&](bool o, bool p) {
        const TPreviewPlaces places = PlacePreviews(panel->width(), panel->height(), o, p);
        EXPECT_EQ(form_->OriginalPlace(), places.Original);
        EXPECT_EQ(form_->OutputPlace(), places.Output);
        EXPECT_EQ(Control<QLabel>("lblOutputTitle")->isVisibleTo(form_.get()), p);
    };
    expect(true, true);
    original->click();
    expect(false, true);
    // Clicking the last checked box leaves it checked, so at least one preview stays. To change
    // over, the other one has to be switched on first, as the next clicks do.
    output->click();  // the last one stays
    EXPECT_TRUE(output->isChecked());
    expect(false, true);
    original->click();
    output->click();
    expect(true, false);
    original->click();
    EXPECT_TRUE(original->isChecked());
    form_->resize(1000, 760);
    // The panel gets its new size when the resize events are handled; measuring earlier would
    // compare old places.
    QCoreApplication::processEvents();
    expect(true, false);
}

// The window plays the source by itself once shown: both previews show pictures, the cropping
// rectangle follows the boxes and the boxes follow the rectangle.
TEST_F(EditWindowTest, PreviewsPlayAndFollowTheCrop) {
    Open();
    form_->show();
    // The helpers and the cropping rectangle are read after pictures have arrived, when playback
    // has certainly been set up.
    ASSERT_TRUE(Playing());
    TOriginalPreviewHelper* original = form_->OriginalPreview();
    TOutputPreviewHelper* output = form_->OutputPreview();
    ASSERT_NE(original, nullptr);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(Control("btnPlayPause")->text(), "Pause");
    ASSERT_NE(original->CropFrame(), nullptr);
    EXPECT_TRUE(original->CropFrame()->Visible());

    // The left edge without a crop, in the view's pixels, kept for comparison once the box has
    // changed.
    const double fullLeft = original->CropFrame()->Rect().left();
    Control<QSpinBox>("edtCropLeft")->setValue(80);
    EXPECT_EQ(original->Crop().Left, 80);
    EXPECT_EQ(output->Crop().Left, 80);
    EXPECT_GT(original->CropFrame()->Rect().left(), fullLeft);

    // Dragging the rectangle's right edge inwards sets the right box.
    auto* view = Control<TImageView>("OriginalImage");
    const QRectF rect = original->CropFrame()->Rect();
    // Mouse events take whole pixels, while the rectangle has fractions. The middle of the edge's
    // height keeps the press away from the corners.
    const QPoint edge(static_cast<int>(rect.right()), static_cast<int>(rect.center().y()));
    QTest::mousePress(view, Qt::LeftButton, {}, edge);
    QTest::mouseMove(view, edge - QPoint(40, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, edge - QPoint(40, 0));
    // The picture is shown 1.275 times its size, so 40 pixels of the view are about 31 of the
    // source. The bound leaves room for rounding.
    EXPECT_GT(Control<QSpinBox>("edtCropRight")->value(), 20);
    EXPECT_EQ(output->Crop().Right, Control<QSpinBox>("edtCropRight")->value());
    // The crop set earlier must survive a drag of the opposite edge.
    EXPECT_EQ(Control<QSpinBox>("edtCropLeft")->value(), 80);

    Control("btnResetCrop")->click();
    EXPECT_EQ(output->Crop(), TEdges{});
    Control<QComboBox>("cbZoom")->setCurrentIndex(4);
    EXPECT_EQ(output->ZoomMode(), TZoomMode::Aspect16x9);
    Control<QCheckBox>("chkShowCroppingArea")->click();
    EXPECT_FALSE(original->CropFrame()->Visible());
    Control<QCheckBox>("chkShowOriginal")->click();
    // Hiding the original picture also switches its helper off, while the output goes on.
    EXPECT_FALSE(original->Enabled);

    Control("btnPlayPause")->click();
    // The button names what the next click will do, not the present state; the tooltip of the mute
    // button does the same.
    EXPECT_EQ(Control("btnPlayPause")->text(), "Play");
    ASSERT_NE(form_->Playback(), nullptr);
    EXPECT_TRUE(form_->Playback()->Paused());
    auto* mute = Control<QToolButton>("btnMute");
    mute->click();
    EXPECT_EQ(mute->toolTip(), "Open Sound");
    EXPECT_EQ(mute->property("skin").toString(), "Muted2");
    EXPECT_FALSE(Control<QSlider>("tbVolume")->isEnabled());
    mute->click();
    EXPECT_EQ(mute->toolTip(), "Mute");
    Control("btnPlayPause")->click();
    EXPECT_EQ(Control("btnPlayPause")->text(), "Pause");

    // A segment row's seek moves the position bar.
    Control("btnAddSegment")->click();
    // The out point of 6 s is position 600 on the bar, in hundredths of a second.
    form_->Frames()[0]->SetPoints(4, 6);
    form_->Frames()[0]->findChild<QToolButton*>("btnOutPoint")->click();
    EXPECT_EQ(Control<QSlider>("TrackBar")->value(), 600);

    Control("btnCancel")->click();
    // Closing ends the previews and the playback at once, although the window object itself lives
    // on in form_.
    EXPECT_EQ(form_->OriginalPreview(), nullptr);
    EXPECT_EQ(form_->Playback(), nullptr);  // nothing of the window plays on
}

// A drag of one side of the cropping rectangle changes that side's box alone, whatever the
// source's size against the preview's.
TEST_F(EditWindowTest, DraggingOneSideOfTheCropChangesOneBox) {
    // Left, top, right, bottom: middles, inwards and the values read below keep this order, so one
    // index names the same side in all of them.
    const char* const boxes[] = {"edtCropLeft", "edtCropTop", "edtCropRight", "edtCropBottom"};
    // Four different margins, so that two sides mixed up cannot go unnoticed.
    const TEdges start{37, 23, 51, 19};
    // Shown larger than the source (1.275 times), and smaller at an odd size and at PAL's.
    for (const char* fixture : {"long.avi", "odd.avi", "pal.avi"}) {
        SCOPED_TRACE(fixture);
        // Replaces the window and the task, so each source starts without anything left from the
        // last.
        Use(fixture);
        task_->Crop = start;
        Open();
        form_->show();
        ASSERT_TRUE(Playing());
        auto* view = Control<TImageView>("OriginalImage");
        TOriginalPreviewHelper* original = form_->OriginalPreview();
        ASSERT_NE(original, nullptr);
        ASSERT_NE(original->CropFrame(), nullptr);
        const auto values = [&] {
            std::array<int, 4> v{};
            for (int i = 0; i < 4; ++i)
                v[i] = Control<QSpinBox>(boxes[i])->value();
            return v;
        };
        const std::array<int, 4> before{start.Left, start.Top, start.Right, start.Bottom};
        for (int side = 0; side < 4; ++side) {
            SCOPED_TRACE(boxes[side]);
            // Puts all four boxes back, as the drag of the side before has changed one.
            for (int i = 0; i < 4; ++i)
                Control<QSpinBox>(boxes[i])->setValue(before[i]);
            ASSERT_EQ(values(), before);
            // Read after the boxes were set, because the rectangle follows them.
            const QRectF r = original->CropFrame()->Rect();
            // The middle of a side is away from the corners, where two sides meet and a drag could
            // move both.
            const QPointF middles[] = {{r.left(), r.center().y()},
                                       {r.center().x(), r.top()},
                                       {r.right(), r.center().y()},
                                       {r.center().x(), r.bottom()}};
            const QPoint from = middles[side].toPoint();
            const QPoint inwards[] = {{12, 0}, {0, 12}, {-12, 0}, {0, -12}};
            QTest::mousePress(view, Qt::LeftButton, {}, from);
            // Two moves, 6 and then 12 pixels, so the crop is converted more than once between
            // view and source pixels. An error that adds up with each move would show in the other
            // boxes.
            QTest::mouseMove(view, from + inwards[side] / 2);
            QTest::mouseMove(view, from + inwards[side]);
            QTest::mouseRelease(view, Qt::LeftButton, {}, from + inwards[side]);
            const std::array<int, 4> after = values();
            // Inwards means a larger margin on any side, whatever the direction of the pointer.
            EXPECT_GT(after[side], before[side]);
            for (int other = 0; other < 4; ++other)
                if (other != side) {
                    EXPECT_EQ(after[other], before[other]) << boxes[other];
                }
            EXPECT_EQ(form_->OutputPreview()->Crop(),
                      (TEdges{after[0], after[1], after[2], after[3]}));
        }
        // Stops the playback of this source before the next one is loaded.
        Control("btnCancel")->click();
    }
}

TEST_F(EditWindowTest, AutoCropFindsTheBars) {
    Use("letterbox.avi");
    Open();
    form_->show();
    ASSERT_TRUE(Playing());
    // Paused, so that the picture that is searched for bars does not change between the click and
    // the checks.
    Control("btnPlayPause")->click();  // held on a picture
    Control("btnAutoCrop")->click();
    const TEdges crop{
        Control<QSpinBox>("edtCropLeft")->value(), Control<QSpinBox>("edtCropTop")->value(),
        Control<QSpinBox>("edtCropRight")->value(), Control<QSpinBox>("edtCropBottom")->value()};
    // The coded picture's edge may hold a column of its own.
    EXPECT_LE(crop.Left, 2);
    EXPECT_LE(crop.Right, 2);
    // The bars are about 30 rows high. A tolerance of 2 is needed because lossy coding blurs the
    // line between bar and picture.
    EXPECT_NEAR(crop.Top, 30, 2);
    EXPECT_NEAR(crop.Bottom, 30, 2);
    EXPECT_EQ(form_->OutputPreview()->Crop(), crop);
    // Integer division brings each side down to a multiple of 4: a crop of 1 column leaves 319,
    // which becomes 316, while 30 rows at top and bottom leave 180, which stays.
    EXPECT_EQ(Control<QLabel>("lblOutputTitle")->text(),
              QString("Output Video (Actual Size: %1 x %2)")
                  .arg((320 - crop.Left - crop.Right) / 4 * 4)
                  .arg((240 - crop.Top - crop.Bottom) / 4 * 4));
}

// The zoom page's Deinterlace box shows the task's choice, and OK gives the task the one chosen.
TEST_F(EditWindowTest, DeinterlaceChoiceGoesIntoTheTaskThroughOk) {
    TAdvanceForm fresh;
    EXPECT_EQ(fresh.findChild<QComboBox*>("cbDeinterlace")->currentText(), "Auto");
    const std::pair<const char*, TDeinterlace> choices[] = {
        {"Off", TDeinterlace::Off}, {"On", TDeinterlace::On}, {"Auto", TDeinterlace::Auto}};
    // Holds what the task had before each round. Every window is opened over the choice saved by
    // the one before, so loading and saving are checked together.
    TDeinterlace before = task_->Deinterlace;
    for (const auto& [text, choice] : choices) {
        SCOPED_TRACE(text);
        Open();
        auto* box = Control<QComboBox>("cbDeinterlace");
        EXPECT_EQ(box->accessibleName(), "Deinterlace");
        EXPECT_EQ(box->parentWidget()->objectName(), "ZoomCropTabSheet");
        ASSERT_EQ(box->count(), 3);
        // The entries stand in the order of the TDeinterlace values.
        EXPECT_EQ(box->currentIndex(), static_cast<int>(before));  // as the task has it
        // Chosen by its text, so that each label is tied to the value that OK stores for it.
        box->setCurrentIndex(box->findText(QString::fromLatin1(text)));
        Control("btnOK")->click();
        EXPECT_EQ(form_->result(), QDialog::Accepted);
        EXPECT_EQ(task_->Deinterlace, choice);
        before = choice;
    }
    Open();
    Control<QComboBox>("cbDeinterlace")->setCurrentIndex(1);
    Control("btnCancel")->click();
    // The last round stored Auto, and Cancel must leave it there.
    EXPECT_EQ(task_->Deinterlace, TDeinterlace::Auto);
}

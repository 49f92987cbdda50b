/*
 * Checks one segment row of the split editor from the inside out: first the pixel and time
 * arithmetic of its bar, then the reading and printing of times, and last the row widget that
 * joins them. A point goes from typed text or a dragged pixel to a stored time in seconds, and
 * back to the fields, the bar and the duration label. An open start or end is stored as -1
 * throughout, so a segment that touches the file's edge does not depend on the exact length. The
 * widget tests call Make first and then watch the row through its getters and the three callbacks
 * recorded by the fixture.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "UiTest.h"
#include "support/FakeDesktop.h"
#include "support/QtPrint.h"
#include "ui/edit/EditTimes.h"
#include "ui/edit/SegmentSpan.h"
#include "ui/edit/SplitItemFrame.h"

using namespace reelcast;

namespace {

// One mouse drag on a segment's bar. Positions are pixels of the drawable area, and moveX may lie
// outside it, as the pointer can leave the bar while the button is held.
struct DragCase {
    const char* name;
    TSegmentSpan from;
    int pressX, moveX;
    TSegmentSpan expected;
};

// A bar 400 pixels wide.
constexpr int kWidth = 400;

}  // namespace

// A drag keeps the distance between pointer and edge that it had at the press. For the first case,
// 102 is 2 pixels into the segment, so the pointer at 260 asks for a left edge of 258, which is
// cut to 200 - 20 = 180. For the whole segment, 150 is 50 pixels in, so 500 asks for 450 and is
// pinned at 400 - 100 = 300.
TEST(SegmentSpanTest, DragsStopAtTheMinimumAndPinAtTheEnds) {
    const DragCase cases[] = {
        {"left handle onto the right one stops 20 pixels before it",
         {100, 200},
         102,
         260,
         {180, 200}},
        {"right handle onto the left one stops 20 pixels after it",
         {100, 200},
         198,
         10,
         {100, 120}},
        {"left handle past the start stops at 0", {100, 200}, 101, -50, {0, 200}},
        {"right handle past the end stops at the width", {100, 200}, 199, 900, {100, kWidth}},
        {"whole segment past the end keeps its width, pinned", {100, 200}, 150, 500, {300, kWidth}},
        {"whole segment past the start keeps its width, pinned", {100, 200}, 150, -90, {0, 100}},
        {"whole segment moves by the pointer", {100, 200}, 150, 170, {120, 220}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        int offset = -1;
        // DragAt both picks the part that was hit and fills offset, which Dragged needs, so the
        // two calls belong together in this order.
        const TSegmentDrag drag = DragAt(c.from, c.pressX, offset);
        EXPECT_NE(drag, TSegmentDrag::None);
        EXPECT_EQ(Dragged(drag, c.from, c.moveX, offset, kWidth), c.expected);
    }
}

// Each handle is 8 pixels wide and lies inside the segment: 100 to 107 is the in point, 192 to 199
// the out point, and what is between moves the whole. The right edge is exclusive, so 200 is
// already outside.
TEST(SegmentSpanTest, HitZonesAndTimes) {
    const TSegmentSpan span{100, 200};
    int offset = 0;
    EXPECT_EQ(DragAt(span, 99, offset), TSegmentDrag::None);
    EXPECT_EQ(DragAt(span, 107, offset), TSegmentDrag::InPoint);
    EXPECT_EQ(offset, 7);
    EXPECT_EQ(DragAt(span, 108, offset), TSegmentDrag::Whole);
    EXPECT_EQ(DragAt(span, 191, offset), TSegmentDrag::Whole);
    EXPECT_EQ(offset, 91);
    // For the out point the offset counts back from the right edge, 200 - 192 = 8; for the other
    // two parts it counts from the left edge.
    EXPECT_EQ(DragAt(span, 192, offset), TSegmentDrag::OutPoint);
    EXPECT_EQ(offset, 8);
    EXPECT_EQ(DragAt(span, 199, offset), TSegmentDrag::OutPoint);
    EXPECT_EQ(DragAt(span, 200, offset), TSegmentDrag::None);

    // Times scale to pixels by width over duration: 150 s of 600 s on 400 pixels is 100.
    EXPECT_EQ(SpanOf(0, 600, 600, kWidth), (TSegmentSpan{0, kWidth}));
    EXPECT_EQ(SpanOf(150, 300, 600, kWidth), (TSegmentSpan{100, 200}));
    EXPECT_EQ(SpanOf(0, 10, 0, kWidth), (TSegmentSpan{0, kWidth}));  // length unknown
    double start = 0, end = 0;
    // A span edge that lies on the bar's edge comes back as the open value -1, not as 0 or 600.
    // Inside the bar the scaling is reversed: 100 * 600 / 400 = 150.
    TimesOfSpan({0, kWidth}, kWidth, 600, start, end);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(end, -1);
    TimesOfSpan({100, 200}, kWidth, 600, start, end);
    EXPECT_DOUBLE_EQ(start, 150);
    EXPECT_DOUBLE_EQ(end, 300);
}

// Hours may be left out, and a bare number is seconds, with a fraction allowed. Spaces around the
// text are ignored. A sign on a part, a fourth part, letters or empty text give -1, which cannot
// be mixed up with a typed time because negative times are refused.
TEST(EditTimesTest, TypedTimes) {
    const std::pair<const char*, double> cases[] = {
        {"0:0:0", 0},   {"00:09:59", 599},  {"1:02:03", 3723}, {" 0:1:5 ", 65}, {"10:00", 600},
        {"90.5", 90.5}, {"0:00:01.5", 1.5}, {"a:b:c", -1},     {"0:x:1", -1},   {"-1:0:0", -1},
        {"0:-5:0", -1}, {"1:2:3:4", -1},    {"", -1},          {"0:0:+1", -1},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(ParsePointText(QString::fromLatin1(text)), seconds) << text;
    // Printing cuts the fraction off instead of rounding, and shows a negative time as zero.
    EXPECT_EQ(TimeText(3723.9), "01:02:03");
    EXPECT_EQ(TimeText(-1), "00:00:00");
}

namespace {

// One row in a plain host, as the segment list holds it.
class SplitItemTest : public ::testing::Test {
  protected:
    // Must run before any other helper, since frame_ is null until then. The row becomes a child
    // of host_, which deletes it.
    void Make(double duration) {
        frame_ = new TSplitItemFrame(&host_, duration, 0);
        // With this width the bar is 668 pixels wide and its drawable area 666.
        frame_->setGeometry(0, 0, 700, TSplitItemFrame::kHeight);
        frame_->SetHandlers([this](TSplitItemFrame* f) { removed_.push_back(f); },
                            [this](double s) { seeks_.push_back(s); },
                            [this](TSplitItemFrame* f) { selected_.push_back(f); });
        host_.resize(900, 60);  // drags past the row's end stay on the window
        host_.show();
        // Lets the pending show and resize events be handled before a test measures the bar.
        QCoreApplication::processEvents();
    }
    template <typename T>
    T* Control(const char* name) {
        // EXPECT_NE and not ASSERT_NE, because gtest's fatal assertions can only stand in
        // functions that return void.
        T* w = frame_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Types into an edit and leaves it.
    void Type(const char* edit, const QString& text) {
        // QLineEdit::setText does not emit editingFinished, so the signal that makes the row take
        // the text is sent by hand.
        Control<QLineEdit>(edit)->setText(text);
        emit Control<QLineEdit>(edit)->editingFinished();
    }
    QWidget* Bar() { return Control<QWidget>("Gauge"); }
    int BarX(int areaX) { return areaX + 1; }  // the drawable area lies inside a 1-pixel border

    // Declared before the host, so that it is in place before the first widget exists and is still
    // there when the last one goes. It collects the messages that the row shows.
    test::FakeDesktop desktop_;
    QWidget host_;
    TSplitItemFrame* frame_ = nullptr;
    std::vector<TSplitItemFrame*> removed_, selected_;
    std::vector<double> seeks_;
};

}  // namespace

// The length has a fraction on purpose: 599.6 s must read 00:09:59 in the field and in the label.
TEST_F(SplitItemTest, NewRowCoversTheWholeFile) {
    Make(599.6);
    EXPECT_EQ(Control<QLabel>("lblSegmentName")->text(), "Segment 01");
    EXPECT_EQ(Control<QLineEdit>("edtInPoint")->text(), "00:00:00");
    EXPECT_EQ(Control<QLineEdit>("edtOutPoint")->text(), "00:09:59");
    EXPECT_EQ(Control<QLabel>("lblDurationValue")->text(), "00:09:59");
    const TSegmentSpan span = frame_->Span();
    EXPECT_EQ(span.Left, 0);
    EXPECT_EQ(span.Right, Bar()->width() - 2);
    // The bar is 32 pixels narrower than the row.
    EXPECT_EQ(Bar()->width(), frame_->width() - 32);
    // The index counts from 0 and the shown name from 1.
    frame_->SetIndex(11);
    EXPECT_EQ(Control<QLabel>("lblSegmentName")->text(), "Segment 12");
    EXPECT_TRUE(test::UnnamedControls(frame_).isEmpty());
}

// A typed time near an end of the file becomes the open value. 599 is 0.6 s before the end of
// 599.6 and is stored as -1, while 598 is 1.6 s before it and stays a number.
TEST_F(SplitItemTest, TypedPoints) {
    Make(599.6);
    frame_->SetPoints(100, 300);
    Type("edtInPoint", "0:0:0");
    EXPECT_EQ(frame_->Start(), -1);  // the start of the file
    Type("edtOutPoint", "00:09:59");
    EXPECT_EQ(frame_->End(), -1);  // less than a second before the end
    Type("edtOutPoint", "00:09:58");
    EXPECT_EQ(frame_->End(), 598);
    Type("edtInPoint", "0:1:40");
    EXPECT_EQ(frame_->Start(), 100);
    EXPECT_TRUE(desktop_.messages.empty());
    // The bar and the duration follow a typed point; the fields keep the text as typed.
    EXPECT_EQ(frame_->Span(), SpanOf(100, 598, 599.6, Bar()->width() - 2));
    // 598 - 100 = 498 s.
    EXPECT_EQ(Control<QLabel>("lblDurationValue")->text(), "00:08:18");
    EXPECT_EQ(Control<QLineEdit>("edtInPoint")->text(), "0:1:40");
}

// A refused text leaves both stored points alone, shows one message and puts the stored time back
// into the field. A point equal to the other one is refused as well, so a segment cannot become
// empty.
TEST_F(SplitItemTest, WrongPointsKeepTheOldValue) {
    struct Case {
        const char* edit;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"edtInPoint", "1:4", "Invalid In Point. Previous value resumed."},
        {"edtInPoint", "0:a:40", "Invalid In Point. Previous value resumed."},
        {"edtInPoint", "0:5:0", "Invalid In Point. Previous value resumed."},  // at the out point
        {"edtInPoint", "-1:0:0", "Invalid In Point. Previous value resumed."},
        // Past the file's end: in the words the command line refuses such a segment with.
        {"edtInPoint", "0:10:0",
         "Invalid In Point: the segment starting at 600 s starts past the end (599.6 s). Previous "
         "value resumed."},
        {"edtOutPoint", "x:y:z", "Invalid Out Point. Previous value resumed."},
        {"edtOutPoint", "0:1:0",
         "Invalid Out Point. Previous value resumed."},  // before the in point
        {"edtOutPoint", "0:1:40", "Invalid Out Point. Previous value resumed."},  // at the in point
    };
    Make(599.6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case starts from the same points and an empty message list, so that one case cannot
        // hide the result of another.
        frame_->SetPoints(100, 300);
        desktop_.messages.clear();
        Type(c.edit, QString::fromLatin1(c.text));
        EXPECT_EQ(frame_->Start(), 100);
        EXPECT_EQ(frame_->End(), 300);
        ASSERT_EQ(desktop_.messages.size(), 1u);
        EXPECT_EQ(desktop_.messages[0].text, c.message);
        // Here the field is rewritten in the full form, 100 s as 00:01:40, unlike an accepted
        // text, which stays as it was typed.
        EXPECT_EQ(Control<QLineEdit>(c.edit)->text(),
                  QString::fromLatin1(c.edit) == "edtInPoint" ? "00:01:40" : "00:05:00");
    }
}

// The duration follows every keystroke that makes the field a point it would take; while the
// text is no such point it shows what leaving the field keeps: the stored segment's length.
TEST_F(SplitItemTest, DurationFollowsTheTypedPoint) {
    struct Case {
        const char* edit;
        const char* typed;                   // over the selected text; "\b" takes a character back
        std::vector<const char*> durations;  // after each keystroke
        // -1 stands for the open end, as in the row itself.
        double start, end;                   // stored after Return
    };
    const char* kept = "00:03:20";  // 100 to 300
    // A lone "0" is a time too: 0 seconds.
    const char* fromZero = "00:05:00";
    // In the first case "0" would start the segment at 0 s and give 300 s, the unfinished "0:2:"
    // is no point and shows the kept 200 s, "0:2:0" is 120 s and gives 180 s, and "0:2:05" is 125
    // s and gives 175 s.
    const Case cases[] = {
        {"edtInPoint", "0:2:05", {fromZero, kept, kept, kept, "00:03:00", "00:02:55"}, 125, 300},
        {"edtInPoint",
         "0:2:05\b",
         {fromZero, kept, kept, kept, "00:03:00", "00:02:55", "00:03:00"},
         120,
         300},
        {"edtOutPoint", "0:4:1", {kept, kept, kept, kept, "00:02:21"}, 100, 241},
        // Within a second of the end is the end, 599.6.
        {"edtOutPoint", "0:9:59", {kept, kept, kept, kept, "00:07:25", "00:08:19"}, 100, -1},
        // Past the out point, or before the in point, it would be refused.
        {"edtInPoint",
         "0:4:599",
         {fromZero, kept, kept, kept, "00:00:55", "00:00:01", kept},
         100,
         300},
        {"edtOutPoint", "0:1:3", {kept, kept, kept, kept, kept}, 100, 300},
        {"edtInPoint", "0:2:x", {fromZero, kept, kept, kept, kept}, 100, 300},
    };
    Make(599.6);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.typed);
        frame_->SetPoints(100, 300);
        desktop_.messages.clear();
        auto* edit = Control<QLineEdit>(c.edit);
        auto* duration = Control<QLabel>("lblDurationValue");
        ASSERT_EQ(duration->text(), kept);
        // Selects the old text, so that the first key replaces it instead of adding to it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        const std::string typed = c.typed;
        // One expected label per key, with "\b" counted as a key. Without equal sizes the loop
        // below would read past the end of durations.
        ASSERT_EQ(typed.size(), c.durations.size());
        for (size_t i = 0; i < typed.size(); ++i) {
            QTest::keyClick(edit, typed[i]);
            EXPECT_EQ(duration->text(), c.durations[i]) << "after " << typed.substr(0, i + 1);
        }
        // Up to here only the label has followed the text; Return makes the row store the point or
        // refuse it.
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(frame_->Start(), c.start);
        EXPECT_EQ(frame_->End(), c.end);
        // Points that are still 100 and 300 mean that the text was refused, which takes exactly
        // one message.
        EXPECT_EQ(desktop_.messages.size(), c.start == 100 && c.end == 300 ? 1u : 0u);
        // Open ends are replaced by the times they stand for before the length is worked out.
        const double start = c.start == -1 ? 0 : c.start, end = c.end == -1 ? 599.6 : c.end;
        EXPECT_EQ(duration->text(), TimeText(end - start));
    }
}

// Three drags on one row, each starting from the span that the row reports at that moment. The
// points follow the pixels, so the expected times are computed from pixels too.
TEST_F(SplitItemTest, DraggingTheBarMovesThePointsAndSeeks) {
    Make(600);
    const int width = Bar()->width() - 2;
    frame_->SetPoints(150, 300);
    const TSegmentSpan span = frame_->Span();
    // The left handle dragged onto the right one stops 20 pixels before it.
    QTest::mousePress(Bar(), Qt::LeftButton, {}, QPoint(BarX(span.Left + 2), 5));
    EXPECT_EQ(frame_->Drag(), TSegmentDrag::InPoint);
    EXPECT_TRUE(frame_->Selected());
    QTest::mouseMove(Bar(), QPoint(BarX(span.Right + 50), 5));
    QTest::mouseRelease(Bar(), Qt::LeftButton, {}, QPoint(BarX(span.Right + 50), 5));
    EXPECT_EQ(frame_->Drag(), TSegmentDrag::None);
    EXPECT_EQ(frame_->Span().Left, span.Right - kMinimumSpan);
    // With an area of 666 pixels the out point at 300 s lies at pixel 333, so the in point stops
    // at 313, which is about 281.98 s.
    EXPECT_NEAR(frame_->Start(), (span.Right - kMinimumSpan) * 600.0 / width, 1e-9);
    ASSERT_FALSE(seeks_.empty());
    EXPECT_DOUBLE_EQ(seeks_.back(), frame_->Start());
    // Return in the field that shows it keeps the dragged point, fraction and all.
    const double dragged = frame_->Start();
    // The field shows whole seconds, so reading its text back would cut the fraction off the
    // stored point.
    QTest::keyClick(Control<QLineEdit>("edtInPoint"), Qt::Key_Return);
    EXPECT_EQ(frame_->Start(), dragged);
    EXPECT_EQ(Control<QLabel>("lblDurationValue")->text(), TimeText(frame_->End() - dragged));

    // The whole segment moved past the right end keeps its width and ends with the file.
    const TSegmentSpan before = frame_->Span();
    // The segment is now at its minimum of 20 pixels. Two handles of 8 leave 4 pixels between
    // them, and the middle falls there, so the press takes the whole segment.
    const int middle = (before.Left + before.Right) / 2;
    QTest::mousePress(Bar(), Qt::LeftButton, {}, QPoint(BarX(middle), 5));
    EXPECT_EQ(frame_->Drag(), TSegmentDrag::Whole);
    QTest::mouseMove(Bar(), QPoint(BarX(width + 100), 5));
    QTest::mouseRelease(Bar(), Qt::LeftButton, {}, QPoint(BarX(width + 100), 5));
    EXPECT_EQ(frame_->Span().Width(), before.Width());
    EXPECT_EQ(frame_->Span().Right, width);
    EXPECT_EQ(frame_->End(), -1);
    // The open end is shown as the file's length, not as -1.
    EXPECT_EQ(Control<QLineEdit>("edtOutPoint")->text(), "00:10:00");

    // The out point dragged back seeks to where it now is.
    frame_->SetPoints(150, -1);
    // The press is one pixel inside the right edge and the pointer goes back by 10, about 9 s,
    // which is far enough from the end for the out point to become a number again.
    const TSegmentSpan last = frame_->Span();
    QTest::mousePress(Bar(), Qt::LeftButton, {}, QPoint(BarX(last.Right - 1), 5));
    EXPECT_EQ(frame_->Drag(), TSegmentDrag::OutPoint);
    QTest::mouseMove(Bar(), QPoint(BarX(last.Right - 11), 5));
    QTest::mouseRelease(Bar(), Qt::LeftButton, {}, QPoint(BarX(last.Right - 11), 5));
    EXPECT_GT(frame_->End(), 0);
    EXPECT_DOUBLE_EQ(seeks_.back(), frame_->End());
}

// The row reports clicks through the callbacks given in Make and leaves it to their owner to act
// on them.
TEST_F(SplitItemTest, ButtonsSeekSelectAndRemove) {
    Make(600);
    frame_->SetPoints(-1, 240);
    Control<QToolButton>("btnInPoint")->click();
    Control<QToolButton>("btnOutPoint")->click();
    EXPECT_EQ(seeks_, (std::vector<double>{0, 240}));  // never -1
    // The label takes no click for itself, so pressing it selects the row around it.
    QTest::mouseClick(Control<QLabel>("lblDurationValue"), Qt::LeftButton);
    EXPECT_TRUE(frame_->Selected());
    EXPECT_EQ(selected_, (std::vector<TSplitItemFrame*>{frame_}));
    EXPECT_EQ(frame_->property("skin").toString(), "StylePanel3");
    frame_->Select(true);  // unchanged: no second call
    EXPECT_EQ(selected_.size(), 1u);
    frame_->Select(false);
    EXPECT_EQ(frame_->property("skin").toString(), "StylePanel");
    // The row hides itself and reports the removal but is not deleted here, as its button's click
    // is still running; the checks below still use it.
    Control<QToolButton>("btnRemove")->click();
    EXPECT_FALSE(frame_->isVisible());
    EXPECT_EQ(removed_, (std::vector<TSplitItemFrame*>{frame_}));
}

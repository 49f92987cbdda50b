/*
 * Exercises a popup menu that lists entries on the left and the rows of the current entry on the
 * right: where it opens, how large it gets, and how mouse and keys drive it. The fixture shows a
 * host window, builds the menu on it and counts the close notifications. A test fills the menu,
 * opens it and then sends synthetic events to the lists or the host. Choosing a row keeps the new
 * selection, while closing in another way brings back the one from before the opening.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "UiTest.h"
#include "support/EventLoop.h"
#include "support/QtPrint.h"
#include "ui/formatbar/CatalogMenuForm.h"

using namespace reelcast;

namespace {

// A shown main window with a menu filled with entries of the given row counts, captioned
// "A", "B", ... with rows "A0", "A1", ...
class CatalogMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host_.setObjectName("Host");
        // The host is 500 by 300 and starts 40 pixels inside the screen area. Open() puts the menu
        // only 20 pixels further in, which leaves host points near the lower right corner for
        // events outside the menu.
        host_.setGeometry(Area().left() + 40, Area().top() + 40, 500, 300);
        host_.show();
        QApplication::setActiveWindow(&host_);
        ASSERT_TRUE(test::PumpUntil([this] { return host_.isVisible(); }, 5000));
        menu_ = new TCatalogMenuForm(&host_);
        menu_->SetCloseHandler([this](TCatalogMenuForm&) { ++closings_; });
    }
    // Also runs after tests that have already closed the menu, so CloseMenu has to accept a
    // repeated call.
    void TearDown() override { menu_->CloseMenu(); }

    static QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Fill({3, 2}) gives entry A the rows A0 to A2 and entry B the rows B0 and B1.
    void Fill(std::initializer_list<int> rows) {
        char caption = 'A';
        for (int count : rows) {
            TCatalogMenuItem& entry = menu_->AddItem();
            entry.SetCaption(QString(QChar(caption)));
            for (int i = 0; i < count; ++i) {
                TCatalogSubMenuItem& row = entry.AddSubItem();
                row.Title = QStringLiteral("%1%2").arg(caption).arg(i);
                row.Caption = QStringLiteral("Description of %1%2").arg(caption).arg(i);
            }
            ++caption;
        }
    }

    // The children are looked up by object name, so renaming one in the form breaks these helpers.
    QListWidget* Left() { return menu_->findChild<QListWidget*>("CatalogListBox"); }
    QListWidget* Right() { return menu_->findChild<QListWidget*>("SubItemsListBox"); }
    QString RightHeader() { return menu_->findChild<QLabel*>("SubItemsCaption")->text(); }
    QTimer* HoverTimer() { return menu_->findChild<QTimer*>("Timer"); }

    // A point of a list row, in the coordinates of the menu's window.
    QPoint RowPoint(QListWidget* list, int row) {
        // The item's rectangle is relative to the viewport, not to the list widget, so the mapping
        // has to start from the viewport.
        const QRect r = list->visualItemRect(list->item(row));
        return list->viewport()->mapTo(menu_, r.center());
    }

    void Open() {
        menu_->Popup(Area().topLeft() + QPoint(60, 60));
        // These assertions leave only Open(); the calling test goes on with the failure recorded.
        ASSERT_TRUE(menu_->IsOpen());
        ASSERT_TRUE(menu_->isVisible());
    }

    QWidget host_;
    TCatalogMenuForm* menu_ = nullptr;
    int closings_ = 0;
};

}  // namespace

TEST_F(CatalogMenuTest, OpensAtThePointOrUpwardsAndLeftWhereTheScreenEnds) {
    Fill({3, 2});
    // The size is needed before the menu is shown, to work out the positions expected at the
    // screen's edges.
    const QSize size = menu_->PrepareSize();
    const QRect area = Area();
    struct Case {
        const char* name;
        QPoint at;
        // The height at which the menu's lower edge ends when it has to open upwards. The cases
        // that have room below pass 0.
        int upwardBottom;
        QPoint expected;
    };
    // In "bottom" only about 10 pixels are left below the point, so the menu's top goes to
    // upwardBottom minus its height. In the two cases at the right edge the x is right - width +
    // 1, because QRect::right() is the last column inside the area; the menu then ends exactly on
    // it.
    const Case cases[] = {
        {"room", area.topLeft() + QPoint(20, 30), 0, area.topLeft() + QPoint(20, 30)},
        {"bottom", QPoint(area.left() + 20, area.bottom() - 10), area.bottom() - 40,
         QPoint(area.left() + 20, area.bottom() - 40 - size.height())},
        {"right", QPoint(area.right() - 10, area.top() + 30), 0,
         QPoint(area.right() - size.width() + 1, area.top() + 30)},
        {"corner", QPoint(area.right() - 10, area.bottom() - 10), area.bottom() - 10,
         QPoint(area.right() - size.width() + 1, area.bottom() - 10 - size.height())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menu_->Popup(c.at, c.upwardBottom);
        EXPECT_TRUE(menu_->IsOpen());
        EXPECT_EQ(menu_->pos(), c.expected);
        EXPECT_TRUE(area.contains(menu_->geometry()));
        menu_->CloseMenu();
    }
}

TEST_F(CatalogMenuTest, TwoListsAreHighEnoughForTheRowsOfEveryEntry) {
    Fill({1, 4});
    Open();
    // Entry A is shown with its single row, yet the list must already have room for the four rows
    // of entry B, so that changing entries needs no resizing.
    const int rowHeight = Right()->visualItemRect(Right()->item(0)).height();
    EXPECT_GE(Right()->viewport()->height(), 4 * rowHeight);
}

TEST_F(CatalogMenuTest, IsSizedForAtMostMaxRowsAndScrollsTheRest) {
    menu_->SetSingleList(true);
    Fill({12});
    menu_->SetMaxRows(10);
    Open();
    const int rowHeight = Right()->visualItemRect(Right()->item(0)).height();
    EXPECT_GE(rowHeight, 40);
    // The viewport holds exactly 10 of the 12 rows, which leaves the scroll bar a range for the
    // other two.
    EXPECT_EQ(Right()->viewport()->height(), 10 * rowHeight);
    EXPECT_GT(Right()->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(Left()->isVisible());
    EXPECT_TRUE(test::UnnamedControls(menu_).isEmpty())
        << test::UnnamedControls(menu_).join(", ").toStdString();

    menu_->CloseMenu();
    // Zero lifts the limit, so all 12 rows fit after the next opening.
    menu_->SetMaxRows(0);
    Open();
    EXPECT_EQ(Right()->viewport()->height(), 12 * rowHeight);
}

TEST_F(CatalogMenuTest, AnythingElseClosesItWithoutAChoiceAndRestoresTheSelection) {
    Fill({3, 2});
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Escape", [this] { QTest::keyClick(Right(), Qt::Key_Escape); }},
        {"menu accelerator", [this] { QTest::keyClick(Right(), Qt::Key_F, Qt::AltModifier); }},
        {"a letter", [this] { QTest::keyClick(Right(), Qt::Key_X); }},
        {"click elsewhere",
         [this] { QTest::mouseClick(host_.windowHandle(), Qt::LeftButton, {}, QPoint(480, 280)); }},
        {"main window moved", [this] { host_.move(host_.pos() + QPoint(15, 10)); }},
        {"main window resized", [this] { host_.resize(host_.size() + QSize(30, 20)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This selection, entry 0 with row 2, is made while the menu is closed and is the state
        // each case has to return to.
        menu_->SelectItem(0);
        menu_->SelectSubItem(2);
        // The previous case has already counted its own closing.
        closings_ = 0;
        Open();
        // Moves to entry 1, row 1 while the menu is open, so that a selection that was not
        // restored would be noticed.
        menu_->SelectItem(1);
        menu_->SelectSubItem(1);
        c.act();
        // Some of the actions may take effect only once events are processed, so the test waits
        // instead of checking at once.
        EXPECT_TRUE(test::PumpUntil([this] { return !menu_->IsOpen(); }, 5000));
        EXPECT_FALSE(menu_->isVisible());
        EXPECT_EQ(closings_, 1);
        EXPECT_FALSE(menu_->IsChosen());
        EXPECT_EQ(menu_->ItemIndex(), 0);
        EXPECT_EQ(menu_->CurrentItemIndex(), 0);
        EXPECT_EQ(menu_->SubItemIndex(), 2);
        EXPECT_EQ(RightHeader(), "A");
    }
}

TEST_F(CatalogMenuTest, ClickingARowChoosesItAndAClickBesideTheRowsDoesNothing) {
    Fill({1, 3, 3});
    Open();
    // The window is sized for the three left rows; entry A has one row below which is room.
    const QRect row = Right()->visualItemRect(Right()->item(0));
    // A point 20 pixels below the only row. The assertion after it makes sure the point still lies
    // inside the list, or the click would test something else.
    const QPoint empty(row.center().x(), row.bottom() + 20);
    ASSERT_LT(empty.y(), Right()->viewport()->height());
    QTest::mouseClick(Right()->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_TRUE(menu_->IsOpen());
    EXPECT_EQ(closings_, 0);

    // Goes to the third entry; the click on its second row must then report entry 2 and row 1.
    menu_->SelectItem(2);
    QTest::mouseClick(Right()->viewport(), Qt::LeftButton, {},
                      Right()->visualItemRect(Right()->item(1)).center());
    EXPECT_FALSE(menu_->IsOpen());
    EXPECT_EQ(closings_, 1);
    EXPECT_TRUE(menu_->IsChosen());
    EXPECT_EQ(menu_->CurrentItemIndex(), 2);
    EXPECT_EQ(menu_->SubItemIndex(), 1);
}

TEST_F(CatalogMenuTest, HoveringOverAnotherEntryShowsItsRowsAfterHalfASecond) {
    Fill({3, 2});
    Open();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseMove(menu_->windowHandle(), RowPoint(Left(), 1));
    EXPECT_EQ(Left()->currentRow(), 1);  // the selection follows the mouse
    EXPECT_EQ(RightHeader(), "A");       // the rows not yet
    EXPECT_EQ(Right()->count(), 3);
    ASSERT_TRUE(test::PumpUntil([this] { return RightHeader() == "B"; }, 5000));
    // Allows 50 milliseconds less than the half second, since timers are not exact.
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_EQ(Right()->count(), 2);
    EXPECT_EQ(menu_->CurrentItemIndex(), 1);

    // Moving on to the rows before the delay ends puts the left selection back.
    QTest::mouseMove(menu_->windowHandle(), RowPoint(Left(), 0));
    EXPECT_TRUE(HoverTimer()->isActive());
    // Reaching the right list stops the timer, so entry B stays current and its rows stay shown.
    QTest::mouseMove(menu_->windowHandle(), RowPoint(Right(), 1));
    EXPECT_FALSE(HoverTimer()->isActive());
    EXPECT_EQ(Left()->currentRow(), 1);
    EXPECT_EQ(Right()->currentRow(), 1);  // the selection follows the mouse here too
    EXPECT_EQ(RightHeader(), "B");
}

TEST_F(CatalogMenuTest, KeysMoveThroughTheRowsAndEnterChooses) {
    Fill({3, 4});
    Open();
    QTest::keyClick(Right(), Qt::Key_Left);  // to the entries
    QTest::keyClick(Left(), Qt::Key_Down);
    // No events are pumped in between: unlike hovering, a key shows the new entry's rows at once.
    EXPECT_EQ(RightHeader(), "B");
    QTest::keyClick(Left(), Qt::Key_Return);  // to the rows
    // Return in the left list only moved on to the rows. Two steps down from the first row reach
    // row 2, and Return there makes the choice.
    QTest::keyClick(Right(), Qt::Key_Down);
    QTest::keyClick(Right(), Qt::Key_Down);
    QTest::keyClick(Right(), Qt::Key_Return);
    EXPECT_FALSE(menu_->IsOpen());
    EXPECT_TRUE(menu_->IsChosen());
    EXPECT_EQ(menu_->CurrentItemIndex(), 1);
    EXPECT_EQ(menu_->SubItemIndex(), 2);
}

TEST_F(CatalogMenuTest, TheMainWindowStaysActiveAndHearsOfMovesOutsideTheMenu) {
    Fill({2});
    menu_->SetSingleList(true);
    QPoint heard;
    menu_->SetHoverHandler([&heard](const QPoint& globalPos) { heard = globalPos; });
    Open();
    // Gives a late change of activation or an unwanted closing time to happen before the checks.
    test::Pump(20);
    EXPECT_TRUE(menu_->IsOpen());
    EXPECT_EQ(QApplication::activeWindow(), &host_);
    EXPECT_EQ(QApplication::activePopupWidget(), menu_);

    const QPoint outside(470, 270);
    // Guards the setup: a larger menu could cover the point, and the move would no longer be
    // outside it.
    ASSERT_FALSE(menu_->geometry().contains(host_.mapToGlobal(outside)));
    QTest::mouseMove(host_.windowHandle(), outside);
    // The move was sent to the host window, yet the menu's handler hears of it, in global
    // coordinates.
    EXPECT_EQ(heard, host_.mapToGlobal(outside));
    EXPECT_TRUE(menu_->IsOpen());
}

TEST_F(CatalogMenuTest, SingleListModeShowsOnlyTheRowsUnderTheirEntrysCaption) {
    Fill({2});
    Open();
    // Measured while both lists are visible, to compare with the single list below.
    const int twoLists = menu_->width();
    EXPECT_TRUE(Left()->isVisible());
    menu_->CloseMenu();
    menu_->SetSingleList(true);
    Open();
    EXPECT_FALSE(Left()->isVisible());
    EXPECT_FALSE(menu_->findChild<QLabel*>("MenuItemsCaption")->isVisible());
    EXPECT_EQ(RightHeader(), "A");
    // Without the left list the window must be at least 185 pixels narrower.
    EXPECT_LE(menu_->width(), twoLists - 185);
    EXPECT_EQ(Right()->x(), 1);
}

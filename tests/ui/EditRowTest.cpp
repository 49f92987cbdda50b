/*
 * Checks which edit options a row of the task list gives and that the window opened for a row
 * works on that row's own task. Each test calls Make first, which fills the model with a single
 * task and a merge of three clips, and then addresses them by index: row 0 is the task, row 1 the
 * merge, and the merge's children are its items. The options tell the window whether to show the
 * Split page and which output size replaces the task's own.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "UiTest.h"
#include "engine/ConvertTask.h"
#include "engine/TaskManager.h"
#include "support/FakeDesktop.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "ui/edit/EditRow.h"
#include "ui/tasklist/TaskListModel.h"

using namespace reelcast;

namespace {

TProfile Avi(const char* size) {
    // An empty size leaves the "s" entry out altogether, so the output size has to come from the
    // source and its crop.
    if (*size == 0)
        return test::MakeProfile("avi", "avi", 0, {{"vcodec", "mpeg4"}});
    return test::MakeProfile("avi", "avi", 0, {{"vcodec", "mpeg4"}, {"s", size}});
}

std::unique_ptr<TVideoConvertTask> Item(const char* fixture) {
    auto task = std::make_unique<TVideoConvertTask>(test::Fixture(fixture));
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(task->VideoInfo.Read(true, BuiltInOnly));
    return task;
}

// A list holding one task and one merge of two items, the first cropped to a square.
class EditRowTest : public ::testing::Test {
  protected:
    void Make(const char* mergeSize, bool firstChecked = true) {
        std::vector<std::unique_ptr<TConvertTaskBase>> tasks;
        auto single = Item("clip.mp4");
        single->ApplyProfile(Avi(""));
        tasks.push_back(std::move(single));
        std::vector<std::unique_ptr<TVideoConvertTask>> items;
        items.push_back(Item("long.avi"));
        items.push_back(Item("small.mp4"));
        items.push_back(Item("clip.avi"));
        items[0]->Checked = firstChecked;
        auto merge = std::make_unique<TVideoMergeTask>(Avi(mergeSize), std::move(items));
        // The edges are left, top, right, bottom: 40 columns off either side of the 320 x 240
        // source leave 240 x 240, the size the other items are expected to take over.
        merge->ItemAt(0)->Crop = {40, 0, 40, 0};
        tasks.push_back(std::move(merge));
        model_.AddTasks(std::move(tasks));
    }
    QModelIndex TaskRow() const { return model_.index(0, 0); }
    QModelIndex MergeRow() const { return model_.index(1, 0); }
    QModelIndex ItemRow(int i) const { return model_.index(i, 0, MergeRow()); }

    TTaskManager manager_;
    TTaskListModel model_{manager_};
};

}  // namespace

TEST_F(EditRowTest, MergedItemsPreviewAtTheFirstItemsSize) {
    struct Case {
        const char* name;
        const char* mergeSize;
        bool firstChecked;
        int row;  // -2 the task, -1 the merge, else an item
        bool split;
        std::optional<QSize> size;
    };
    const Case cases[] = {
        {"a task of its own is split and previews at its profile's size", "", true, -2, true, {}},
        {"a merge is not split item by item", "", true, -1, false, {}},
        {"an item previews at the first item's cropped size", "", true, 1, false, QSize(240, 240)},
        {"the first item itself needs no other size", "", true, 0, false, {}},
        {"a fixed merge size is every item's already", "640x480", true, 1, false, {}},
        {"the first checked item leads", "", false, 2, false, QSize(160, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are addressed by fixed index, so the rows of the previous case must go before
        // new ones are added.
        model_.ClearAll();
        Make(c.mergeSize, c.firstChecked);
        const QModelIndex row = c.row == -2 ? TaskRow() : c.row == -1 ? MergeRow() : ItemRow(c.row);
        const TEditOptions options = EditOptionsFor(model_, row, 35);
        EXPECT_EQ(options.ShowSplitPage, c.split);
        // An empty optional means no override. In the last case item 0 is unchecked, so item 1
        // leads and its 160 x 120 is what item 2 gets.
        EXPECT_EQ(options.OverrideSize, c.size);
        EXPECT_EQ(options.Volume, 35);
    }
}

// The window opened for a merged item shows that item, without the Split page, at the merge's
// size, and OK writes into the item.
TEST_F(EditRowTest, OpensTheRowsOwnTask) {
    test::FakeDesktop desktop;
    test::ModalRecorder modals;
    Make("");
    modals.Queue([](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLabel*>("lblOriginalTitle")->text(),
                  "Original Video (Actual Size: 160 x 120)");
        EXPECT_EQ(dialog.findChild<QLabel*>("lblOutputTitle")->text(),
                  "Output Video (Actual Size: 240 x 240)");
        auto* pages = dialog.findChild<QTabWidget*>("SettingsPageControl");
        EXPECT_FALSE(
            pages->isTabVisible(pages->indexOf(dialog.findChild<QWidget*>("SplitTabSheet"))));
        dialog.findChild<QComboBox*>("cbZoom")->setCurrentIndex(1);
        dialog.findChild<QPushButton*>("btnOK")->click();
        return dialog.result();
    });
    EXPECT_TRUE(EditRow(nullptr, model_, ItemRow(1), 100));
    EXPECT_EQ(model_.EditTargetOf(ItemRow(1))->ZoomMode, TZoomMode::Full);
    // The first item keeps its own mode: OK writes only to the item that was opened.
    EXPECT_EQ(model_.EditTargetOf(ItemRow(0))->ZoomMode, TZoomMode::LetterBox);
    EXPECT_FALSE(EditRow(nullptr, model_, QModelIndex(), 100));
}

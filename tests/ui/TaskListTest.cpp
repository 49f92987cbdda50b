/*
 * Checks the model behind the task list: the texts, check marks and child rows it derives from the
 * tasks, and the changes it makes to them. Helpers build tasks with a made-up duration and output
 * path, so no media file is opened. They are handed to the model, which passes them on to the task
 * manager; tests then compare what the model shows with what the manager holds. A task changed
 * directly through the manager may need RefreshRows or RebuildChildRows before the rows follow.
 * Outcomes are read afresh each time a row is asked.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <memory>
#include <tuple>

#include "engine/ConvertTask.h"
#include "engine/TaskManager.h"
#include "support/Profiles.h"
#include "support/TempDir.h"
#include "ui/tasklist/TaskListModel.h"
#include "ui/tasklist/TaskRowTexts.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// The default rates add up to 1128 kbit/s, on which most of the estimated sizes below rest.
TProfile Mp4(const char* videoRate = "1000", const char* audioRate = "128") {
    TProfile profile = MakeProfile("mp4", "mp4", 0, {{"b", videoRate}, {"ab", audioRate}});
    profile.Name = "MPEG4 Video";
    return profile;
}

// Builds a task as if its source had been read: the duration is simply set. The output takes the
// source's base name and the profile's extension, so /videos/holiday.avi with the default profile
// gives /out/holiday.mp4.
std::unique_ptr<TVideoConvertTask> Task(const QString& source, double seconds,
                                        const TProfile& profile = Mp4()) {
    auto task = std::make_unique<TVideoConvertTask>(source);
    task->VideoInfo.duration = seconds;
    task->ApplyProfile(profile);
    // Without a slash lastIndexOf gives -1, and the name starts at 0, which is the whole string.
    const QString name = source.mid(source.lastIndexOf('/') + 1);
    task->OutputFile = "/out/" + name.left(name.lastIndexOf('.')) + "." + profile.Ext;
    return task;
}

// Takes over the items. The output name is fixed and does not follow the items' names.
std::unique_ptr<TVideoMergeTask> Merge(std::vector<std::unique_ptr<TVideoConvertTask>> items) {
    auto merge = std::make_unique<TVideoMergeTask>(Mp4(), std::move(items));
    merge->OutputFile = "/out/a(MergedVideo).mp4";
    return merge;
}

// A task manager of its own, with the model over it checked by Qt's model tester at every
// change.
class TaskListTest : public ::testing::Test {
  protected:
    // AddTasks takes a whole batch, so the single task is wrapped in a list. The index returned is
    // that of the new top row; the task itself now belongs to the manager.
    QModelIndex Add(std::unique_ptr<TConvertTaskBase> task) {
        std::vector<std::unique_ptr<TConvertTaskBase>> list;
        list.push_back(std::move(task));
        return model_.AddTasks(std::move(list));
    }
    // Only the row and parent of the index count; its column is replaced by the one asked for.
    // This works for child rows as well.
    QString Text(const QModelIndex& row, TTaskColumn column) const {
        return model_.data(row.siblingAtColumn(static_cast<int>(column)), Qt::DisplayRole)
            .toString();
    }
    QString Text(int row, TTaskColumn column) const { return Text(model_.index(row, 0), column); }
    QStringList Sources() const {
        QStringList names;
        for (int row = 0; row < model_.rowCount(); ++row)
            names.append(Text(row, TTaskColumn::SourceFile));
        return names;
    }

    // The order of these three matters: the model refers to the manager and the tester to the
    // model, so each is built after what it uses and destroyed before it.
    TTaskManager manager_;
    TTaskListModel model_{manager_};
    QAbstractItemModelTester tester_{&model_,
                                     QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST(EstimateTextTest, KilobytesUpTo1024ThenMegabytes) {
    // 1128 kbit/s for 600 s is 1128 * 600 / 8 = 84600 KB, and 84600 / 1024 = 82.62 MB.
    EXPECT_EQ(EstimateText(Mp4(), 600), "82.62 MB");  // 84600 KB
    // 64 * 128 / 8 = 1024 KB exactly, the largest size still given in kilobytes.
    EXPECT_EQ(EstimateText(Mp4("56", "8"), 128), "1024 KB");
    // 64 * 128.2 / 8 = 1025.6, cut down to 1025 KB. That is just past the limit and so is shown in
    // megabytes.
    EXPECT_EQ(EstimateText(Mp4("64", "0"), 128.2), "1.00 MB");  // 1025 KB
    // Rates that are not numbers, or empty, count as zero instead of spoiling the sum.
    EXPECT_EQ(EstimateText(Mp4("auto", ""), 600), "0 KB");
}

// At a constant quality the bit rate only guesses the size, and the text says so.
TEST(EstimateTextTest, AConstantQualityGuessSaysItIsOne) {
    const TProfile quality = MakeProfile("mp4", "mp4", 0,
                                         {{"vcodec", "libx264"},
                                          {"b", "1000"},
                                          {"ab", "128"},
                                          {"ratecontrol", "cq"},
                                          {"crf", "23"}});
    EXPECT_EQ(EstimateText(quality, 600), "~82.62 MB");
    // Works on a copy and changes only the rate control. The crf item is still there, so it is the
    // mode and not the presence of a quality value that brings the tilde.
    TProfile average;
    quality.CopyTo(average);
    average.FindItem("ratecontrol")->Value = "abr";
    EXPECT_EQ(EstimateText(average, 600), "82.62 MB");
}

TEST_F(TaskListTest, AnEmptyListSaysSoAndOffersNothingToCheck) {
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_EQ(model_.StatusText(), "Please Add Files...");
    EXPECT_EQ(model_.CheckedCount(), 0);
    EXPECT_FALSE(model_.AnySplit());
    // With nothing removed there is no row to select next, which is what -1 stands for.
    EXPECT_EQ(model_.RemoveRows({}), -1);
}

TEST_F(TaskListTest, ATaskRowShowsItsSourceProfileOutputAndEstimate) {
    // The fraction tells the two columns apart: the duration drops it and shows 00:10:00, while
    // the estimate keeps it: 1128 * 600.7 / 8 is 84698 KB, or 82.71 MB. With 600 s it would be
    // 82.62 MB.
    const QModelIndex row = Add(Task("/videos/holiday.avi", 600.7));
    EXPECT_EQ(model_.headerData(1, Qt::Horizontal, Qt::DisplayRole), "Source File");
    EXPECT_EQ(model_.headerData(5, Qt::Horizontal, Qt::DisplayRole), "Estimate Size");
    EXPECT_EQ(Text(row, TTaskColumn::SourceFile), "holiday.avi");
    EXPECT_EQ(Text(row, TTaskColumn::Duration), "00:10:00");
    EXPECT_EQ(Text(row, TTaskColumn::TargetProfile), "MPEG4 Video(*.mp4)");
    EXPECT_EQ(Text(row, TTaskColumn::DestFile), "holiday.mp4");
    EXPECT_EQ(Text(row, TTaskColumn::EstimateSize), "82.71 MB");
    EXPECT_EQ(model_.data(row, Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(model_.StatusText(), "Total 1 task(s), 1 Checked, Ready to Encoding...");

    // The model keeps no check mark of its own for a task: the change lands in the task, and the
    // status text counts it at once.
    EXPECT_TRUE(model_.setData(row, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(manager_.Task(0)->Checked);
    EXPECT_EQ(model_.StatusText(), "Total 1 task(s), 0 Checked, Ready to Encoding...");
}

TEST_F(TaskListTest, TheSameFileTwiceGivesTwoIndependentTasks) {
    Add(Task("/videos/a.avi", 10));
    Add(Task("/videos/a.avi", 10));
    ASSERT_EQ(manager_.Count(), 2);
    EXPECT_NE(manager_.Task(0), manager_.Task(1));
    // Only the second row is unchecked; the first must not follow, although both name the same
    // source.
    model_.setData(model_.index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_TRUE(manager_.Task(0)->Checked);
    EXPECT_FALSE(manager_.Task(1)->Checked);
}

TEST_F(TaskListTest, SegmentRowsNameTheirPiecesAndTheTaskLeavesItsOutputToThem) {
    auto task = Task("/videos/long.avi", 600);
    // A segment is given as checked, start and end in seconds. A start of -1 means the beginning
    // of the source and an end of -1 its end, so these two cover 0 to 90 and 90 to 600.
    task->SplitInfo.Segments.push_back(
        std::make_unique<TSplitSegment>(TSplitSegment{true, -1, 90}));
    task->SplitInfo.Segments.push_back(
        std::make_unique<TSplitSegment>(TSplitSegment{false, 90, -1}));
    const QModelIndex row = Add(std::move(task));
    ASSERT_EQ(model_.rowCount(row), 2);
    EXPECT_TRUE(model_.AnySplit());
    // With segments the outputs belong to the child rows, so the task's own row leaves both
    // columns empty.
    EXPECT_EQ(Text(row, TTaskColumn::DestFile), "");
    EXPECT_EQ(Text(row, TTaskColumn::EstimateSize), "");
    const QModelIndex first = model_.index(0, 0, row), second = model_.index(1, 0, row);
    EXPECT_EQ(model_.KindOf(first), TRowKind::Segment);
    EXPECT_EQ(Text(first, TTaskColumn::SourceFile), "Segment 1(00:00:00 - 00:01:30)");
    EXPECT_EQ(Text(second, TTaskColumn::SourceFile), "Segment 2(00:01:30 - 00:10:00)");
    // 600 - 90 = 510 seconds.
    EXPECT_EQ(Text(second, TTaskColumn::Duration), "00:08:30");
    // The number in the file name is the segment's position, counted from 1.
    EXPECT_EQ(Text(second, TTaskColumn::DestFile), "long_segment_2.mp4");
    EXPECT_EQ(model_.data(second, Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_EQ(model_.OwningTaskOf(second), manager_.Task(0));
    EXPECT_EQ(model_.TopRowOf(second), row);

    // Removing a segment numbers the rest again.
    EXPECT_EQ(model_.RemoveRows({first}), -1);
    // The task itself is still there, so no other row had to be selected. The remaining piece
    // becomes number 1 but keeps its own times.
    ASSERT_EQ(model_.rowCount(row), 1);
    EXPECT_EQ(Text(model_.index(0, 0, row), TTaskColumn::SourceFile),
              "Segment 1(00:01:30 - 00:10:00)");
    // The last one gone, the task shows its own output again.
    model_.RemoveRows({model_.index(0, 0, row)});
    EXPECT_EQ(model_.rowCount(row), 0);
    EXPECT_EQ(Text(row, TTaskColumn::DestFile), "long.mp4");
}

TEST_F(TaskListTest, RemovingTheOnlyBySizeRowTurnsTheTaskBackToAWholeOne) {
    auto task = Task("/videos/big.avi", 600);
    // Splitting by size has no segment list, as the number of pieces is not known beforehand. One
    // child row stands for all of them.
    task->SplitInfo.SplitMode = TSplitMode::BySize;
    task->SplitInfo.SplitSizeMB = 50;
    const QModelIndex row = Add(std::move(task));
    ASSERT_EQ(model_.rowCount(row), 1);
    const QModelIndex limit = model_.index(0, 0, row);
    EXPECT_EQ(Text(limit, TTaskColumn::SourceFile), "Limit Each Segment to 50 MBytes");
    // Number and length of the pieces are open, so the row shows xx and dots in their place, and
    // the limit as the largest size.
    EXPECT_EQ(Text(limit, TTaskColumn::DestFile), "big_segment_xx.mp4");
    EXPECT_EQ(Text(limit, TTaskColumn::Duration), "...");
    EXPECT_EQ(Text(limit, TTaskColumn::EstimateSize), "50 MB(Max)");
    EXPECT_EQ(model_.data(limit, Qt::CheckStateRole), Qt::Checked);
    // The row shows a check mark that the user cannot change, since it stands for the limit and
    // not for a piece to pick.
    EXPECT_FALSE(model_.flags(limit).testFlag(Qt::ItemIsUserCheckable));

    model_.RemoveRows({limit});
    // Removing the row has to change the mode as well: left at BySize, the task would go on being
    // split and the row would come back.
    EXPECT_EQ(manager_.Task(0)->SplitInfo.SplitMode, TSplitMode::Manual);
    EXPECT_TRUE(manager_.Task(0)->SplitInfo.Segments.empty());
    EXPECT_EQ(model_.rowCount(row), 0);
    EXPECT_FALSE(model_.AnySplit());
    EXPECT_EQ(Text(row, TTaskColumn::DestFile), "big.mp4");
    EXPECT_EQ(Text(row, TTaskColumn::EstimateSize), "82.62 MB");
}

TEST_F(TaskListTest, MergeRowsListTheirItemsAndGoWithTheLastOne) {
    std::vector<std::unique_ptr<TVideoConvertTask>> items;
    items.push_back(Task("/videos/a.avi", 60));
    items.push_back(Task("/videos/b.mkv", 30));
    // Put in front so that there is a row to select once the merge is gone.
    Add(Task("/videos/before.avi", 5));
    const QModelIndex row = Add(Merge(std::move(items)));
    EXPECT_EQ(model_.KindOf(row), TRowKind::Merge);
    EXPECT_EQ(Text(row, TTaskColumn::SourceFile), "Merged Item");
    // The durations of the items added up: 60 + 30 = 90 seconds.
    EXPECT_EQ(Text(row, TTaskColumn::Duration), "00:01:30");
    EXPECT_EQ(Text(row, TTaskColumn::DestFile), "a(MergedVideo).mp4");
    ASSERT_EQ(model_.rowCount(row), 2);
    const QModelIndex b = model_.index(1, 0, row);
    EXPECT_EQ(model_.KindOf(b), TRowKind::MergedItem);
    EXPECT_EQ(Text(b, TTaskColumn::SourceFile), "b.mkv");
    // An item has no output of its own; the merge row names the one file they are joined into.
    EXPECT_EQ(Text(b, TTaskColumn::DestFile), "");
    // Editing a merge row means editing its first item, while an item row leads to that item.
    EXPECT_EQ(model_.EditTargetOf(row)->SourceFile, "/videos/a.avi");
    EXPECT_EQ(model_.EditTargetOf(b)->SourceFile, "/videos/b.mkv");

    // An item unchecked stays unchecked, refresh or not.
    model_.setData(b, Qt::Unchecked, Qt::CheckStateRole);
    model_.RefreshRows();
    EXPECT_EQ(model_.data(b, Qt::CheckStateRole), Qt::Unchecked);

    // The merge still has an item and keeps its row, so there is nothing new to select.
    EXPECT_EQ(model_.RemoveRows({b}), -1);
    EXPECT_EQ(model_.rowCount(row), 1);
    EXPECT_EQ(manager_.Count(), 2);
    // A merge without items has no meaning, so taking the last one removes the whole task, and the
    // number returned is the top row to select next.
    EXPECT_EQ(model_.RemoveRows({model_.index(0, 0, row)}), 0) << "the row before is selected";
    EXPECT_EQ(manager_.Count(), 1);
    EXPECT_EQ(Sources(), QStringList{"before.avi"});
}

TEST_F(TaskListTest, RemovingSelectedRowsOfEveryKindAtOnce) {
    std::vector<std::unique_ptr<TVideoConvertTask>> items;
    items.push_back(Task("/videos/m1.avi", 60));
    auto split = Task("/videos/split.avi", 600);
    // 600 seconds in pieces of 200 give the three child rows checked below.
    split->SplitInfo.SplitByTime(600, 200);
    Add(Task("/videos/a.avi", 5));
    const QModelIndex splitRow = Add(std::move(split));
    const QModelIndex mergeRow = Add(Merge(std::move(items)));
    Add(Task("/videos/d.avi", 5));
    ASSERT_EQ(model_.rowCount(splitRow), 3);
    // A task with one of its own segments, the only merged item and the task before them.
    const int select = model_.RemoveRows(
        {model_.index(1, 0, splitRow), model_.index(0, 0, mergeRow), model_.index(0, 3), splitRow});
    // The selection is out of order, holds a task together with its own segment, and has an index
    // from another column. Each task must still go just once, and taking one must not make the
    // other indexes hit the wrong row.
    EXPECT_EQ(Sources(), QStringList{"d.avi"});
    EXPECT_EQ(manager_.Count(), 1);
    // Only one row is left, so the selection has to land on 0.
    EXPECT_EQ(select, 0);
}

TEST_F(TaskListTest, MovingRowsReordersTheBatch) {
    for (const char* name : {"/v/1.avi", "/v/2.avi", "/v/3.avi"})
        Add(Task(name, 5));
    EXPECT_FALSE(model_.CanMoveUp(model_.index(0, 0)));
    // From 1, 2, 3 the first row moves down, giving 2, 1, 3; then the last moves up, giving 2, 3,
    // 1.
    EXPECT_TRUE(model_.MoveDown(model_.index(0, 0)));
    EXPECT_TRUE(model_.MoveUp(model_.index(2, 0)));
    // A row at the edge is refused with false, and the order stays as it was.
    EXPECT_FALSE(model_.MoveDown(model_.index(2, 0)));
    EXPECT_EQ(Sources(), (QStringList{"2.avi", "3.avi", "1.avi"}));
    EXPECT_EQ(static_cast<TVideoConvertTask*>(manager_.Task(0))->SourceFile, "/v/2.avi");
    EXPECT_EQ(static_cast<TVideoConvertTask*>(manager_.Task(2))->SourceFile, "/v/1.avi");

    // A segment row moves its task; a merged item moves within its merge.
    std::vector<std::unique_ptr<TVideoConvertTask>> items;
    items.push_back(Task("/v/x.avi", 1));
    items.push_back(Task("/v/y.avi", 1));
    const QModelIndex merge = Add(Merge(std::move(items)));
    const QModelIndex y = model_.index(1, 0, merge);
    // The item is the last one in its merge, so it cannot move down, whatever top rows there are.
    EXPECT_FALSE(model_.CanMoveDown(y));
    EXPECT_TRUE(model_.MoveUp(y));
    // Three plain tasks come before it, so the merge is task 3. The cast holds because Merge built
    // it.
    auto* task = static_cast<TVideoMergeTask*>(manager_.Task(3));
    EXPECT_EQ(task->ItemAt(0)->SourceFile, "/v/y.avi");
    EXPECT_EQ(Text(model_.index(0, 0, model_.index(3, 0)), TTaskColumn::SourceFile), "y.avi");
}

TEST_F(TaskListTest, AProfileChangeRenamesOutputsAtTheNextRefresh) {
    Add(Task("/videos/a.avi", 60));
    Add(Task("/videos/b.avi", 60));
    TProfile flash = MakeProfile("flv", "flv", 0, {{"b", "500"}, {"ab", "64"}});
    flash.Name = "Flash";
    // The profile is applied to the task directly, past the model; RefreshRows then brings names
    // and texts into line. The first task keeps its mp4 name, so only the changed one is renamed.
    manager_.Task(1)->ApplyProfile(flash);
    model_.RefreshRows();
    EXPECT_EQ(manager_.Task(0)->OutputFile, "/out/a.mp4");
    EXPECT_EQ(manager_.Task(1)->OutputFile, "/out/b.flv");
    EXPECT_EQ(Text(1, TTaskColumn::DestFile), "b.flv");
    EXPECT_EQ(Text(1, TTaskColumn::TargetProfile), "Flash(*.flv)");
}

TEST_F(TaskListTest, RebuildingChildRowsFollowsTheTasksNewSegments) {
    const QModelIndex row = Add(Task("/videos/a.avi", 100));
    EXPECT_EQ(model_.rowCount(row), 0);
    // The segments are changed behind the model's back: 100 seconds in pieces of 25 make four.
    // RebuildChildRows has to announce the rows properly, or the model tester ends the run.
    manager_.Task(0)->SplitInfo.SplitByTime(100, 25);
    model_.RebuildChildRows(manager_.Task(0));
    EXPECT_EQ(model_.rowCount(row), 4);
    manager_.Task(0)->SplitInfo.ClearSegments();
    model_.RebuildChildRows(manager_.Task(0));
    EXPECT_EQ(model_.rowCount(row), 0);
}

TEST_F(TaskListTest, ClearAllEmptiesTheTaskManager) {
    Add(Task("/videos/a.avi", 1));
    Add(Task("/videos/b.avi", 1));
    model_.ClearAll();
    EXPECT_EQ(manager_.Count(), 0);
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_EQ(model_.StatusText(), "Please Add Files...");
}

}  // namespace

// Each row names the file its next run will really write: a name a file has already, or that an
// earlier checked task takes, gets the next number; the tooltip is the whole path. Segments joined
// into one file show that one name, on the task's row.
TEST_F(TaskListTest, DestinationsAreTheNamesTheNextRunGives) {
    // A real folder is needed here, since the names depend on which files exist. With holiday.mp4
    // already there, the first task has to start at _1.
    TempDir dir;
    dir.Write("holiday.mp4", "made before");
    auto in = [&](std::unique_ptr<TVideoConvertTask> task) {
        // Drops the five characters of /out/, so /out/holiday.mp4 becomes holiday.mp4 in the
        // temporary folder. This relies on Path() ending in a slash.
        task->OutputFile = dir.Path() + task->OutputFile.mid(5);  // "/out/" replaced
        return task;
    };
    Add(in(Task("/videos/holiday.avi", 10)));
    Add(in(Task("/videos/holiday.mkv", 10)));
    // An unchecked task still shows a name, the one it would get after the checked tasks before
    // it.
    auto unchecked = in(Task("/videos/holiday.mov", 10));
    unchecked->Checked = false;
    Add(std::move(unchecked));
    auto joined = in(Task("/videos/long.avi", 60));
    // The first piece is unchecked; the other two last 10 seconds each, so the joined file covers
    // 20 seconds.
    for (const auto& [checked, start, end] :
         {std::tuple{false, -1.0, 10.0}, {true, 10.0, 20.0}, {true, 30.0, 40.0}})
        joined->SplitInfo.Segments.push_back(
            std::make_unique<TSplitSegment>(TSplitSegment{checked, start, end}));
    joined->SplitInfo.WholeOne = true;
    const QModelIndex joinedRow = Add(std::move(joined));
    model_.RefreshRows();

    EXPECT_EQ(Text(0, TTaskColumn::DestFile), "holiday_1.mp4");
    EXPECT_EQ(Text(1, TTaskColumn::DestFile), "holiday_2.mp4");
    EXPECT_EQ(Text(2, TTaskColumn::DestFile), "holiday_3.mp4");
    const QModelIndex second = model_.index(1, static_cast<int>(TTaskColumn::DestFile));
    EXPECT_EQ(model_.data(second, Qt::ToolTipRole).toString(), dir.File("holiday_2.mp4"));
    // The joined file is named after the first checked piece, which is number 2 because the
    // unchecked one still counts.
    EXPECT_EQ(Text(joinedRow, TTaskColumn::DestFile), "long_segment_2.mp4");
    // Only checked pieces enter the estimate: 1128 * 20 / 8 = 2820 KB, about 2.75 MB.
    EXPECT_EQ(Text(joinedRow, TTaskColumn::EstimateSize), EstimateText(Mp4(), 20));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Text(model_.index(i, 0, joinedRow), TTaskColumn::DestFile), "") << i;

    // The first task unchecked, the next one takes its name.
    model_.setData(model_.index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    model_.RefreshRows();
    // An unchecked task holds no name, so holiday_1 is free for the second one. The plain
    // holiday.mp4 stays taken by the file on disk.
    EXPECT_EQ(Text(1, TTaskColumn::DestFile), "holiday_1.mp4");
}

// A row says how its task's last run went until it runs again; the rows under a task that will
// not run read as resting.
TEST_F(TaskListTest, RowsShowTheLastOutcome) {
    // One outcome with the text expected in the Status column and the longer one expected as its
    // tooltip.
    struct Case {
        TTaskOutcome outcome;
        const char* text;
        const char* tip;
    };
    // The cell stays short, giving a file count from two files on, while the tooltip lists each
    // path on a line of its own. A failure carries its reason in both places; a stop gives it only
    // in the tooltip.
    const Case cases[] = {
        {{TOutcomeKind::None, {}, {}}, "", ""},
        {{TOutcomeKind::Converting, {}, {}},
         "Converting...",
         "Converting... It can be edited or removed once it ends."},
        {{TOutcomeKind::Converted, {}, {"/out/a.mp4"}}, "Converted", "Converted\n/out/a.mp4"},
        {{TOutcomeKind::Converted, {}, {"/out/a_1.mp4", "/out/a_2.mp4"}},
         "Converted (2 files)",
         "Converted (2 files)\n/out/a_1.mp4\n/out/a_2.mp4"},
        {{TOutcomeKind::Converted, {}, {"/out/a.mp4"}, {}, {{"/out/a.mp4", true, {}}}},
         "Converted",
         "Converted\n/out/a.mp4"},
        {{TOutcomeKind::Failed,
          "/out/a_2.mp4 was kept but is wrong: no sound in the output",
          {"/out/a_1.mp4", "/out/a_2.mp4"},
          {},
          {{"/out/a_1.mp4", true, {}}, {"/out/a_2.mp4", false, "no sound in the output"}}},
         "Failed: /out/a_2.mp4 was kept but is wrong: no sound in the output",
         "Failed: /out/a_2.mp4 was kept but is wrong: no sound in the output\n/out/a_1.mp4\n"
         "/out/a_2.mp4"},
        {{TOutcomeKind::Failed, "the source file is missing", {}},
         "Failed: the source file is missing",
         "Failed: the source file is missing"},
        {{TOutcomeKind::Stopped, "the conversion was stopped", {}},
         "Stopped",
         "Stopped: the conversion was stopped"},
    };
    // The single segment provides a child row for the colour checks at the end.
    auto task = Task("/videos/a.avi", 60);
    task->SplitInfo.Segments.push_back(
        std::make_unique<TSplitSegment>(TSplitSegment{true, -1, 30}));
    const QModelIndex row = Add(std::move(task));
    const QModelIndex status = row.siblingAtColumn(static_cast<int>(TTaskColumn::Status));
    EXPECT_EQ(model_.headerData(status.column(), Qt::Horizontal, Qt::DisplayRole), "Status");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Set on the task without telling the model, so the row must look up the outcome at each
        // request and not keep a copy.
        manager_.Task(0)->Outcome = c.outcome;
        EXPECT_EQ(Text(row, TTaskColumn::Status), c.text);
        EXPECT_EQ(model_.data(status, Qt::ToolTipRole).toString(), c.tip);
        // A colour of its own marks failures only; the other outcomes, a stopped run included, use
        // the normal one.
        EXPECT_EQ(model_.data(status, Qt::ForegroundRole).isValid(),
                  c.outcome.Kind == TOutcomeKind::Failed);
        // The mark of a task whose outputs were all read back and found as planned.
        EXPECT_EQ(model_.data(status, Qt::DecorationRole).isValid(),
                  c.outcome.Kind == TOutcomeKind::Converted && c.outcome.Verified());
    }
    // While the task is checked its segment has no colour set. Unchecking the task gives it one,
    // although the segment's own check mark has not changed.
    const QModelIndex segment = model_.index(0, 1, row);
    EXPECT_FALSE(model_.data(segment, Qt::ForegroundRole).isValid());
    model_.setData(row, Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_TRUE(model_.data(segment, Qt::ForegroundRole).isValid());
}

// A task a batch is converting keeps its row, its check mark and its segments until it ends;
// Clear All takes the others.
TEST_F(TaskListTest, ARowBeingConvertedCannotBeCheckedOrRemoved) {
    // The segment lets the same rules be tried on a top row and on a child row.
    auto busy = Task("/videos/busy.avi", 60);
    busy->SplitInfo.Segments.push_back(
        std::make_unique<TSplitSegment>(TSplitSegment{true, -1, 30}));
    const QModelIndex row = Add(std::move(busy));
    Add(Task("/videos/idle.avi", 60));
    // The outcome kind alone makes the task busy; no conversion needs to run.
    manager_.Task(0)->Outcome.Kind = TOutcomeKind::Converting;
    const QModelIndex segment = model_.index(0, 0, row);
    for (const QModelIndex& index : {row, segment}) {
        EXPECT_TRUE(model_.IsBusy(index));
        EXPECT_FALSE(model_.flags(index) & Qt::ItemIsUserCheckable);
        EXPECT_FALSE(model_.setData(index, Qt::Unchecked, Qt::CheckStateRole));
    }
    EXPECT_FALSE(model_.IsBusy(model_.index(1, 0)));
    // Both are passed over without an error, so the segment, the task and its check mark are as
    // before.
    model_.RemoveRows({segment, row});
    ASSERT_EQ(manager_.Count(), 2);
    EXPECT_EQ(manager_.Task(0)->SplitInfo.Segments.size(), 1u);
    EXPECT_TRUE(manager_.Task(0)->Checked);
    model_.ClearAll();
    ASSERT_EQ(manager_.Count(), 1);
    EXPECT_EQ(Text(model_.index(0, 0), TTaskColumn::SourceFile), "busy.avi");
    // Any kind other than Converting lifts the lock; here the stopped task can be cleared like an
    // idle one.
    manager_.Task(0)->Outcome.Kind = TOutcomeKind::Stopped;
    model_.ClearAll();
    EXPECT_EQ(manager_.Count(), 0);
}

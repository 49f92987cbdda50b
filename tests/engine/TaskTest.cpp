/*
 * Checks the rules of split segments, merge items and task ownership on tasks whose durations are
 * set by hand. CountedTask supplies the length that the sums are built on and reports its own end
 * through g_destroyed, which is how the later tests see who owns a task and when it dies. Tests
 * that count deaths must set that shared counter to zero first, since earlier tests leave their
 * own tasks in it.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

#include "engine/ConvertTask.h"
#include "engine/TaskManager.h"
#include "support/QtPrint.h"

using namespace reelcast;

namespace {

int g_destroyed = 0;

// Ends are counted only for this type. A plain TVideoMergeTask adds nothing itself, but the
// CountedTask items it owns do.
struct CountedTask : TVideoConvertTask {
    explicit CountedTask(const QString& path, double duration = 100) : TVideoConvertTask(path) {
        VideoInfo.duration = duration;
    }
    ~CountedTask() override { ++g_destroyed; }
};

// A start or end of -1 leaves that side open: it stands for the start or the end of the source.
void AddSegment(TSplitInfo& s, bool checked, double start, double end) {
    s.Segments.push_back(std::make_unique<TSplitSegment>(TSplitSegment{checked, start, end}));
}

TProfile ProfileNamed(const QString& name) {
    TProfile p;
    p.Name = name;
    auto item = std::make_unique<TProfileItem>();
    item->Name = "b";
    item->Value = "800";
    p.AddItem(std::move(item));
    return p;
}

}  // namespace

TEST(SplitInfoTest, StateAndDurations) {
    CountedTask task("a.avi", 100);
    TSplitInfo& s = task.SplitInfo;
    EXPECT_FALSE(s.IsSplitActive());  // manual, no segments
    EXPECT_EQ(s.TotalDuration(), 100);
    // With nothing to find, the segment searches answer 0, while the merge task's item searches
    // answer -1.
    EXPECT_EQ(s.FirstCheckedSegment(), 0);
    EXPECT_EQ(s.LastCheckedSegment(), 0);
    s.SplitMode = TSplitMode::BySize;
    EXPECT_TRUE(s.IsSplitActive());  // by size needs no segments
    EXPECT_EQ(s.TotalDuration(), 100);

    s.SplitMode = TSplitMode::Manual;
    // An open start counts as 0, so the first segment lasts 10 and not 11. The third runs from 90
    // to the source's end at 100, also 10. The checked ones add up to 20 + 10 = 30. The list need
    // not be in time order.
    AddSegment(s, false, -1, 10);
    AddSegment(s, true, 10, 30);
    AddSegment(s, true, 90, -1);
    AddSegment(s, false, 40, 50);
    EXPECT_TRUE(s.IsSplitActive());
    EXPECT_EQ(s.SegmentDuration(0), 10);
    EXPECT_EQ(s.SegmentDuration(2), 10);
    EXPECT_EQ(s.TotalDuration(), 30);  // checked only
    EXPECT_EQ(s.FirstCheckedSegment(), 1);
    EXPECT_EQ(s.LastCheckedSegment(), 2);
    s.DeleteSegment(1);
    EXPECT_EQ(s.Segments.size(), 3u);
    // Segments that are all unchecked give a total of 0, whereas an empty list in manual mode
    // gives the whole source.
    for (auto& seg : s.Segments)
        seg->Checked = false;
    EXPECT_EQ(s.TotalDuration(), 0);
    EXPECT_EQ(s.FirstCheckedSegment(), 0);

    CountedTask t2("c.avi", 50);
    AddSegment(t2.SplitInfo, true, -1, -1);
    EXPECT_EQ(t2.SplitInfo.SegmentDuration(0), 50);
    t2.SplitInfo.ClearSegments();
    EXPECT_TRUE(t2.SplitInfo.Segments.empty());
}

TEST(SplitInfoTest, SplitByTimeCoversTheSourceWithOpenEnds) {
    struct Case {
        double duration, length;
        std::vector<std::pair<double, double>> segments;
    };
    // The last piece gets an open end instead of a computed one: 100 by 34 would put it at 102. A
    // length equal to the duration gives one piece, with no empty second one.
    const Case cases[] = {
        {1500, 600, {{-1, 600}, {600, 1200}, {1200, -1}}},
        {100, 34, {{-1, 34}, {34, 68}, {68, -1}}},
        {60, 60, {{-1, -1}}},
        {60, 90, {{-1, -1}}},
    };
    for (const Case& c : cases) {
        CountedTask task("a.avi", c.duration);
        TSplitInfo& s = task.SplitInfo;
        AddSegment(s, true, 5, 6);  // replaced
        s.SplitByTime(c.duration, c.length);
        EXPECT_EQ(s.SplitMode, TSplitMode::ByTime);
        std::vector<std::pair<double, double>> got;
        for (const auto& segment : s.Segments)
            got.emplace_back(segment->StartTime, segment->EndTime);
        EXPECT_EQ(got, c.segments) << c.duration << " by " << c.length;
    }
    // A length that would never end the loop changes nothing.
    CountedTask task("a.avi", 100);
    AddSegment(task.SplitInfo, true, 5, 6);
    // NaN compares false with everything, so a plain check for length <= 0 would let it through.
    for (double length : {0.0, -1.0, std::nan("")})
        task.SplitInfo.SplitByTime(100, length);
    EXPECT_EQ(task.SplitInfo.Segments.size(), 1u);
    EXPECT_EQ(task.SplitInfo.SplitMode, TSplitMode::Manual);
}

TEST(MergeTaskTest, ItemsAndProfile) {
    std::vector<std::unique_ptr<TVideoConvertTask>> items;
    for (const char* name : {"a.avi", "b.avi", "c.avi"})
        items.push_back(std::make_unique<CountedTask>(name, 10));
    // Moving the unique_ptrs hands over ownership but leaves the tasks where they are, so this
    // pointer stays good until RemoveItem destroys b.
    TVideoConvertTask* b = items[1].get();
    TVideoMergeTask merge(ProfileNamed("MP4"), std::move(items));
    EXPECT_EQ(merge.GetTypeName(), "VideoMergeTask");
    EXPECT_EQ(merge.ItemCount(), 3);
    EXPECT_EQ(merge.Profile.Name, "MP4");
    EXPECT_EQ(merge.ItemAt(2)->Profile.Name, "MP4");
    EXPECT_EQ(merge.ItemAt(3), nullptr);
    EXPECT_EQ(merge.SourceDuration(), 30);
    EXPECT_EQ(merge.IndexOfItem(b), 1);
    merge.ExchangeItems(0, 1);
    EXPECT_EQ(merge.IndexOfItem(b), 0);
    // The order is now b, a, c. Unchecking b leaves 1 and 2 as the first and last checked items.
    merge.ItemAt(0)->Checked = false;
    EXPECT_EQ(merge.FirstCheckedItem(), 1);
    EXPECT_EQ(merge.LastCheckedItem(), 2);
    merge.ApplyProfile(ProfileNamed("AVI"));
    EXPECT_EQ(merge.ItemAt(1)->Profile.Name, "AVI");
    // The items' profiles are copies of their own.
    merge.ItemAt(1)->Profile.FindItem("b")->Value = "100";
    EXPECT_EQ(merge.ItemAt(2)->Profile.FindItem("b")->Value, "800");

    g_destroyed = 0;
    merge.RemoveItem(b);
    EXPECT_EQ(g_destroyed, 1);
    merge.DeleteItem(0);
    EXPECT_EQ(g_destroyed, 2);
    merge.ItemAt(0)->Checked = false;
    EXPECT_EQ(merge.FirstCheckedItem(), -1);
    EXPECT_EQ(merge.LastCheckedItem(), -1);
}

TEST(TaskManagerTest, OwnsItsTasks) {
    TTaskManager manager;
    g_destroyed = 0;
    manager.Add(std::make_unique<CountedTask>("a.avi"));
    manager.Add(std::make_unique<CountedTask>("b.avi"));
    std::vector<std::unique_ptr<TVideoConvertTask>> items;
    items.push_back(std::make_unique<CountedTask>("m1.avi"));
    items.push_back(std::make_unique<CountedTask>("m2.avi"));
    TVideoConvertTask* item = items[0].get();
    auto merge = std::make_unique<TVideoMergeTask>(TProfile{}, std::move(items));
    TVideoMergeTask* m = merge.get();
    EXPECT_EQ(manager.Add(std::move(merge)), 2);
    EXPECT_EQ(manager.Count(), 3);

    for (auto& t : manager.Tasks)
        t->Checked = false;
    EXPECT_EQ(manager.CheckedCount(), 0);
    EXPECT_EQ(manager.CheckedTask(0), nullptr);
    // CheckedTask counts checked tasks only: with tasks 1 and 2 checked, its index 0 is task 1 and
    // its index 1 is the merge.
    manager.Task(1)->Checked = true;
    m->Checked = true;
    EXPECT_EQ(manager.CheckedTask(0), manager.Task(1));
    EXPECT_EQ(manager.CheckedTask(1), m);
    EXPECT_EQ(manager.CheckedTask(2), nullptr);

    EXPECT_FALSE(manager.Remove(item));  // a merge item is not the manager's
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_TRUE(manager.Remove(manager.Task(0)));
    EXPECT_EQ(g_destroyed, 1);
    // Remove has already ended a. Clear adds b, m1 and m2, which makes four.
    manager.Clear();
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(g_destroyed, 4);  // b, and the merge task with both its items
}

/*
 * Checks how PlanConversion turns a task's segments, split mode or merge items into runs, by
 * comparing the plan's figures alone, without converting anything. Source builds a task of a given
 * length, AddSegments gives it segments, and each SegmentCase row is then held against the plan
 * run by run. Whole files, splits by size and merges fall outside that table and have tests of
 * their own, which also cover the paths of the pieces and the progress in seconds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/ConversionPlan.h"
#include "engine/ConvertTask.h"
#include "support/Profiles.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// An end of -1 leaves the segment open, so it runs to the end of the source.
struct Segment {
    bool checked;
    double start, end;
};

// What one run of a plan is expected to be.
struct WantedRun {
    double start, end;
    // Source positions inside the run where one segment ends and the next begins; the run's own
    // start and end are not among them.
    std::vector<double> cuts;
    TRunOutputs outputs;
    bool opens, closes;
    // One entry for each piece, so one more than there are cuts: a run from 0 to the end, cut at
    // 10 and 25, has 10, 15 and -1, the last piece having no set length. Joined runs have -1
    // throughout.
    std::vector<double> lengths;
    // When set, only the source, the refusal and Before are compared; the row's other figures are
    // fillers.
    bool refused = false;
};

// The rows below fill this by position, so a field added or moved here changes the meaning of each
// of them.
struct SegmentCase {
    const char* name;
    std::vector<Segment> segments;
    bool wholeOne;
    std::vector<WantedRun> runs;
    // Seconds of the checked segments, an open end being measured against the 100 s of Source: 10
    // + 15 + 75 = 100 for the contiguous case.
    double total;
};

// A source of 100 s whose length is known, so no media is needed.
std::unique_ptr<TVideoConvertTask> Source(const char* name = "a.avi", double seconds = 100) {
    auto task = std::make_unique<TVideoConvertTask>(QString::fromLatin1(name));
    task->VideoInfo.duration = seconds;
    task->VideoInfo.durationKnown = true;
    task->OutputFile = QStringLiteral("/out/a.avi");
    task->Profile = MakeProfile("avi", "avi", 0, {{"vcodec", "mpeg4"}});
    return task;
}

void AddSegments(TVideoConvertTask& task, const std::vector<Segment>& segments) {
    for (const Segment& s : segments)
        task.SplitInfo.Segments.push_back(
            std::make_unique<TSplitSegment>(TSplitSegment{s.checked, s.start, s.end}));
}

class SegmentPlanTest : public ::testing::TestWithParam<SegmentCase> {};

}  // namespace

TEST_P(SegmentPlanTest, RunsFollowTheSegments) {
    const SegmentCase& c = GetParam();
    auto task = Source();
    AddSegments(*task, c.segments);
    task->SplitInfo.WholeOne = c.wholeOne;
    const TConversionPlan plan = PlanConversion(*task);
    EXPECT_TRUE(plan.Pieces);
    EXPECT_EQ(plan.SizeLimit, 0);
    EXPECT_NEAR(plan.TotalSeconds, c.total, 1e-9);
    // Must stop the test on a mismatch, since the loop indexes both lists by the same number.
    ASSERT_EQ(plan.Runs.size(), c.runs.size());
    // Seconds planned ahead of the current run, summed from the plan's own lengths. In the
    // WholeOne case the first run covers 5 to 20, so the second must have 15 before it.
    double before = 0;
    for (size_t i = 0; i < c.runs.size(); ++i) {
        SCOPED_TRACE(i);
        const TPlannedRun& got = plan.Runs[i];
        const WantedRun& want = c.runs[i];
        EXPECT_EQ(got.Source, task.get());
        // A run counts as refused exactly when it carries a reason.
        EXPECT_EQ(!got.Refused.Why.isEmpty(), want.refused);
        EXPECT_NEAR(got.Before, before, 1e-9);
        if (want.refused)
            continue;
        EXPECT_EQ(got.Start, want.start);
        EXPECT_EQ(got.End, want.end);
        EXPECT_EQ(got.Cuts, want.cuts);
        EXPECT_EQ(got.Outputs, want.outputs);
        EXPECT_EQ(got.OpensOutput, want.opens);
        EXPECT_EQ(got.ClosesOutput, want.closes);
        EXPECT_EQ(got.PieceLengths, want.lengths);
        before += got.Length;
    }
}

// In the refused case the runs stop at the bad segment, yet the total stays 30, the lengths of all
// three checked segments. The row names become test names, so they must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Plans, SegmentPlanTest,
    ::testing::Values(
        // Segments that touch are one decoder run cut into files: the encoder goes on.
        SegmentCase{"Contiguous",
                    {{true, 0, 10}, {true, 10, 25}, {true, 25, -1}},
                    false,
                    {{0, -1, {10, 25}, TRunOutputs::Separate, true, true, {10, 15, -1}}},
                    100},
        // A gap, or an unchecked segment between, starts a new run.
        SegmentCase{"GapsAndUnchecked",
                    {{true, 5, 10}, {true, 20, 30}, {false, 30, 40}, {true, 40, 50}},
                    false,
                    {{5, 10, {}, TRunOutputs::Separate, true, true, {5}},
                     {20, 30, {}, TRunOutputs::Separate, true, true, {10}},
                     {40, 50, {}, TRunOutputs::Separate, true, true, {10}}},
                    25},
        // Joined into one file: only the first run opens it, only the last closes it.
        SegmentCase{"WholeOne",
                    {{true, 5, 10}, {true, 10, 20}, {true, 50, 60}},
                    true,
                    {{5, 20, {10}, TRunOutputs::Joined, true, false, {-1, -1}},
                     {50, 60, {}, TRunOutputs::Joined, false, true, {-1}}},
                    25},
        SegmentCase{"WholeOneEndsWithTheLastChecked",
                    {{true, 0, 10}, {true, 30, 40}, {false, 40, 50}},
                    true,
                    {{0, 10, {}, TRunOutputs::Joined, true, false, {-1}},
                     {30, 40, {}, TRunOutputs::Joined, false, true, {-1}}},
                    20},
        // A segment past the end is refused where it comes, after the good ones.
        SegmentCase{"RefusedPastTheEnd",
                    {{true, 0, 10}, {true, 150, 160}, {true, 20, 30}},
                    false,
                    {{0, 10, {}, TRunOutputs::Separate, true, true, {10}},
                     {0, 0, {}, TRunOutputs::Separate, true, true, {}, true}},
                    30},
        SegmentCase{"NothingChecked", {{false, 0, 10}}, false, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConversionPlanTest, WholeAndBySizeAreOneRun) {
    auto task = Source();
    TConversionPlan plan = PlanConversion(*task);
    ASSERT_EQ(plan.Runs.size(), 1u);
    // With no segment to bound it, the run has -1 at both ends, unlike a segment from 0, which
    // keeps its 0.
    EXPECT_EQ(plan.Runs[0].Start, -1);
    EXPECT_EQ(plan.Runs[0].End, -1);
    EXPECT_FALSE(plan.Pieces);
    EXPECT_EQ(plan.SizeLimit, 0);
    EXPECT_EQ(plan.PiecePath(*task, 0), task->OutputFile);
    EXPECT_NEAR(plan.TotalSeconds, 100, 1e-9);

    task->SplitInfo.SplitMode = TSplitMode::BySize;
    task->SplitInfo.SplitSizeMB = 3;
    AddSegments(*task, {{true, 0, 10}});  // segments do not count in a split by size
    plan = PlanConversion(*task);
    ASSERT_EQ(plan.Runs.size(), 1u);
    EXPECT_TRUE(plan.Pieces);
    // The limit is in bytes: 3 MB is 3 * 1048576 = 3145728.
    EXPECT_EQ(plan.SizeLimit, 3 << 20);
    EXPECT_NE(plan.PiecePath(*task, 1), plan.PiecePath(*task, 0));
}

// Lengths of 10, 30 and 40 s remain once the 20 s item is unchecked, which makes 80 in total and
// puts 0, 10 and 40 s before the three runs.
TEST(ConversionPlanTest, MergeRunsItemsOneAfterAnotherIntoOneFile) {
    std::vector<std::unique_ptr<TVideoConvertTask>> items;
    items.push_back(Source("a.avi", 10));
    items.push_back(Source("b.avi", 20));
    items.back()->Checked = false;
    items.push_back(Source("c.avi", 30));
    items.push_back(Source("d.avi", 40));
    TVideoMergeTask merge(Source()->Profile, std::move(items));
    merge.OutputFile = QStringLiteral("/out/m.avi");
    const TConversionPlan plan = PlanConversion(merge);
    ASSERT_EQ(plan.Runs.size(), 3u);
    EXPECT_NEAR(plan.TotalSeconds, 80, 1e-9);
    // Item keeps the position in the full list, so it skips 1 while the run index does not.
    const int checked[] = {0, 2, 3};
    const double before[] = {0, 10, 40};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TPlannedRun& run = plan.Runs[i];
        EXPECT_EQ(run.Item, checked[i]);
        EXPECT_EQ(run.Source, merge.ItemAt(checked[i]));
        EXPECT_TRUE(run.EndsItem);
        EXPECT_EQ(run.OpensOutput, i == 0);
        EXPECT_EQ(run.ClosesOutput, i == 2);
        EXPECT_NEAR(run.Before, before[i], 1e-9);
    }
    // The first argument is a run index, not an item: 10 s of the first run plus 5 s into the
    // second.
    EXPECT_NEAR(plan.ConvertedSeconds(1, 5), 15, 1e-9);
    // An index one past the last run stands for a finished plan and gives the whole total.
    EXPECT_EQ(plan.ConvertedSeconds(3, 0), plan.TotalSeconds);
    // Later runs still map to the single merged file, with no number added.
    EXPECT_EQ(plan.PiecePath(merge, 2), merge.OutputFile);
}

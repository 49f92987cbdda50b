// The task factory: files and what is asked of them become checked tasks, or each file that
// cannot be used says why, in the kind and the words the command line and the windows report.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <functional>

#include "engine/SourceReads.h"
#include "engine/TaskFactory.h"
#include "engine/TaskLimits.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/QtPrint.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

using Segments = std::vector<std::pair<double, double>>;

// What one task of the result is: its output's file name and its segments.
struct Made {
    // Segments are pairs of start and end in seconds, where -1 stands for the source's own start
    // or end. The defaulted comparison takes the order of the segments into account.
    QString output;
    Segments segments;
    bool operator==(const Made&) const = default;
};

// Empty words match any message, for problems whose wording the table leaves open.
struct Problem {
    int file;  // among the files given
    TTaskProblem kind;
    const char* words;  // a part of what it says
};

std::ostream& operator<<(std::ostream& out, const Made& m) {
    out << m.output.toStdString() << " [";
    for (const auto& [start, end] : m.segments)
        out << start << "-" << end << " ";
    return out << "]";
}

// What the command line does: each file read, then the readable ones made into tasks; the
// problems' places are counted among the files given.
TNewTasks ReadAndMake(const QStringList& files, const TTaskOptions& options) {
    std::vector<std::unique_ptr<TVideoConvertTask>> read;
    // For each task in read, the place of its file among those given. The two vectors grow
    // together, so one index serves both.
    std::vector<int> places;
    std::vector<TFileProblem> unreadable;
    for (int i = 0; i < files.size(); ++i) {
        TReadSource source = ReadSource(files[i], options.DecodingMode);
        if (source.Problem) {
            source.Problem->Source = i;
            unreadable.push_back(*source.Problem);
        } else {
            read.push_back(std::move(source.Task));
            places.push_back(i);
        }
    }
    TNewTasks made = MakeTasks(std::move(read), options);
    // MakeTasks counts its problems among the tasks it was handed, not the files. With a broken
    // file first and a good one second, places is {1}, and a problem at 0 is turned into 1.
    for (TFileProblem& problem : made.Problems)
        problem.Source = places[static_cast<size_t>(problem.Source)];
    // These already hold places among the files, so they join only after the loop above; earlier,
    // they would be translated a second time. They also come first, so the list is not in file
    // order when both sorts of problem occur.
    made.Problems.insert(made.Problems.begin(), unreadable.begin(), unreadable.end());
    return made;
}

// Keeps the file name without its folder, so the expected values need not repeat the output
// folder.
std::vector<Made> Describe(const TNewTasks& made) {
    std::vector<Made> tasks;
    for (const auto& task : made.Tasks) {
        Made m{QFileInfo(task->OutputFile).fileName(), {}};
        for (const auto& s : task->SplitInfo.Segments)
            m.segments.emplace_back(s->StartTime, s->EndTime);
        tasks.push_back(m);
    }
    return tasks;
}

class TaskFactoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The options hold a pointer to the fixture's own profile. Copies of them share it, so
        // they must not outlive the fixture.
        options_.Profile = &profile_;
        options_.OutputFolder = "/out/";
        options_.DecodingMode = TUsingDecodingMode::BuiltInOnly;
    }
    // The extension promises a video but the bytes are one value repeated, so the file exists and
    // can be opened, yet holds nothing to decode.
    QString Broken() { return dir_.Write("broken.avi", QByteArray(4096, '\x5a')); }
    // A folder named like a video, so that the name alone cannot tell it apart. mkpath also
    // succeeds when the folder is already there, so this can be called again.
    QString Folder() {
        QDir().mkpath(dir_.File("folder.avi"));
        return dir_.File("folder.avi");
    }

    TempDir dir_;
    TProfile profile_ = MakeProfile("mp4", "mp4", 0, {{"vcodec", "libx264"}, {"acodec", "aac"}});
    TTaskOptions options_;
};

}  // namespace

TEST_F(TaskFactoryTest, FilesAndOptionsGiveTasksOrTheProblem) {
    const QString avi = Fixture("clip.avi"), mkv = Fixture("clip.mkv"), mp3 = Fixture("tone.mp3");
    Segments many;
    // The <= makes one segment more than the limit, 1001 of them. Each lasts a millisecond and the
    // last ends at 1.001 s, well inside the 3 s clip, so nothing but their number can be refused.
    for (int i = 0; i <= kMostPieces; ++i)
        many.emplace_back(i * 0.001, (i + 1) * 0.001);
    struct Case {
        const char* what;
        QStringList files;
        // Changes the case's copy of the options; left empty, the fixture's options are used as
        // they are.
        std::function<void(TTaskOptions&)> ask;
        std::vector<Made> tasks;
        std::vector<Problem> problems;
    };
    // clip.avi and clip.mkv: 320x240, 3 seconds.
    const Case cases[] = {
        {"plain files", {avi, mkv}, {}, {{"clip.mp4", {}}, {"clip.mp4", {}}}, {}},
        {"a folder among them",
         {Folder(), avi},
         {},
         {{"clip.mp4", {}}},
         {{0, TTaskProblem::NotRegularFile, "not a regular file"}}},
        {"a file no decoder reads",
         {avi, Broken()},
         {},
         {{"clip.mp4", {}}},
         {{1, TTaskProblem::Unreadable, ""}}},
        {"a missing file", {dir_.File("gone.avi")}, {}, {}, {{0, TTaskProblem::Unreadable, ""}}},
        {"a crop that leaves no picture",
         {avi, mp3},
         [](TTaskOptions& o) {
             // The two edges of 160 add up to the whole width of 320. The sound file has no
             // picture to crop, so the same options still give it a task.
             o.Crop = TEdges{160, 0, 160, 0};
         },
         {{"tone.mp4", {}}},
         {{0, TTaskProblem::CropLeavesNoPicture, "leaves no picture of 320x240"}}},
        {"segments, one ending past the end",
         {avi},
         [](TTaskOptions& o) {
             // The end at 100 lies past the 3 s of the clip and is not an error: it comes back as
             // -1, up to the end of the source.
             o.Segments = {{true, -1, 1}, {true, 1, 100}};
         },
         {{"clip.mp4", {{-1, 1}, {1, -1}}}},
         {}},
        {"a segment starting past the end",
         {avi, mkv},
         [](TTaskOptions& o) {
             // One segment outside the source is enough to refuse the file, though 1 to 2 fits.
             // The segments are asked of every file, so both report it.
             o.Segments = {{true, 1, 2}, {true, 100, 200}};
         },
         {},
         {{0, TTaskProblem::SegmentOutsideSource, "starts past the end"},
          {1, TTaskProblem::SegmentOutsideSource, "starts past the end"}}},
        {"a segment ending before it starts",
         {avi},
         [](TTaskOptions& o) {
             o.Segments = {{true, 2, 1}};
         },
         {},
         {{0, TTaskProblem::SegmentOutsideSource, "ends before it starts"}}},
        {"a split time",
         {avi},
         [](TTaskOptions& o) { o.SplitTime = 2; },
         {{"clip.mp4", {{-1, 2}, {2, -1}}}},
         {}},
        {"a split time giving too many pieces",
         {avi},
         [](TTaskOptions& o) { o.SplitTime = 0.001; },
         {},
         {{0, TTaskProblem::TooManyPieces, "more than 1000 pieces"}}},
        {"more segments than a task may have",
         {avi},
         [&](TTaskOptions& o) {
             // Captured by reference, so the list has to be filled before the cases run and live
             // as long as they do.
             for (const auto& [start, end] : many)
                 o.Segments.push_back({true, start, end});
         },
         {},
         {{0, TTaskProblem::TooManyPieces, "1001 segments are more than the 1000"}}},
        {"pieces of a split time and segments together over the limit",
         {avi},
         [&](TTaskOptions& o) {
             // Splitting 3 s at every 2 s gives two pieces, and with 1000 segments that makes
             // 1002. Neither number is over the limit alone, so the check has to count them
             // together.
             o.SplitTime = 2;
             for (int i = 0; i < kMostPieces; ++i)
                 o.Segments.push_back({true, many[i].first, many[i].second});
         },
         {},
         {{0, TTaskProblem::TooManyPieces, "1002 segments"}}},
        {"a merge of what can be used",
         {avi, Broken(), mkv},
         [](TTaskOptions& o) {
             // The broken file in the middle is reported and the merge is made of the other two.
             // It takes its name from the first file.
             o.Merge = true;
             o.SplitTime = 1;  // a merge is not split
         },
         {{"clip(MergedVideo).mp4", {}}},
         {{1, TTaskProblem::Unreadable, ""}}},
        {"a merge leaves out a file that fails a check",
         {mp3, avi},
         [](TTaskOptions& o) {
             // An edge of 240 takes the whole height of clip.avi, while tone.mp3 has no picture
             // and passes. The merge is still made with the one item that is left.
             o.Merge = true;
             o.Crop = TEdges{0, 240, 0, 0};
         },
         {{"tone(MergedVideo).mp4", {}}},
         {{1, TTaskProblem::CropLeavesNoPicture, "leaves no picture"}}},
        {"a merge of nothing usable",
         {Broken()},
         [](TTaskOptions& o) { o.Merge = true; },
         {},
         {{0, TTaskProblem::Unreadable, ""}}},
        {"no profile", {avi}, [](TTaskOptions& o) { o.Profile = nullptr; }, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that what one asks does not carry over into the next.
        TTaskOptions options = options_;
        // Calling an empty std::function throws, and the cases that ask for nothing have one.
        if (c.ask)
            c.ask(options);
        const TNewTasks made = ReadAndMake(c.files, options);
        EXPECT_EQ(Describe(made), c.tasks);
        // Stops the test on a different count, since the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(made.Problems.size(), c.problems.size());
        for (size_t i = 0; i < c.problems.size(); ++i) {
            const TFileProblem& got = made.Problems[i];
            EXPECT_EQ(got.Source, c.problems[i].file);
            EXPECT_EQ(got.Kind, c.problems[i].kind);
            EXPECT_TRUE(got.Words.contains(QString::fromLatin1(c.problems[i].words)))
                << got.Words.toStdString();
            // Every string contains the empty one, so for the cases without expected words this is
            // the check that a reason was given at all.
            EXPECT_FALSE(got.Words.isEmpty());
            EXPECT_TRUE(QFileInfo(got.File).fileName() ==
                        QFileInfo(c.files[c.problems[i].file]).fileName());
        }
    }
}

TEST_F(TaskFactoryTest, TasksTakeTheProfileTheAskedValuesAndTheirFilesTitles) {
    const QString avi = Fixture("clip.avi"), mkv = Fixture("clip.mkv");
    options_.Crop = TEdges{8, 0, 8, 0};
    options_.Zoom = TZoomMode::Full;
    options_.Metadata = {"Title", "Author", "2024", "Rights", "Comment"};
    // Asked together with WholeOne below, to show that both reach the task's SplitInfo and that
    // the size alone sets the split mode.
    options_.SplitSizeMB = 5;
    options_.WholeOne = true;
    TNewTasks made = ReadAndMake({avi}, options_);
    ASSERT_EQ(made.Tasks.size(), 1u);
    // Refers into made, so it must not be used once made is assigned again further down.
    const TConvertTaskBase& task = *made.Tasks[0];
    EXPECT_EQ(task.OutputFile, "/out/clip.mp4");
    EXPECT_EQ(task.Profile.Ext, "mp4");
    EXPECT_EQ(task.Crop, (TEdges{8, 0, 8, 0}));
    EXPECT_EQ(task.ZoomMode, TZoomMode::Full);
    EXPECT_EQ(task.Title, "Title");
    EXPECT_EQ(task.Comment, "Comment");
    EXPECT_EQ(task.SplitInfo.SplitMode, TSplitMode::BySize);
    EXPECT_EQ(task.SplitInfo.SplitSizeMB, 5);
    EXPECT_TRUE(task.SplitInfo.WholeOne);
    // The source file belongs to the derived type. The cast is unchecked and relies on a request
    // without Merge giving a TVideoConvertTask.
    EXPECT_EQ(static_cast<const TVideoConvertTask&>(task).SourceFile, avi);

    // Untitled tasks may take their files' names; a merge keeps what it was given.
    options_ = {};
    // The reset above also cleared what SetUp had put in, and without a profile no tasks are made,
    // so it has to be set again.
    options_.Profile = &profile_;
    options_.TitleAfterFile = true;
    made = ReadAndMake({avi, Fixture("small.mp4")}, options_);
    ASSERT_EQ(made.Tasks.size(), 2u);
    EXPECT_EQ(made.Tasks[0]->Title, "clip");
    EXPECT_EQ(made.Tasks[1]->Title, "small");
    options_.Merge = true;
    made = ReadAndMake({mkv, avi}, options_);
    ASSERT_EQ(made.Tasks.size(), 1u);
    // A cast to a reference throws when the task is of another type, so a plain task here fails
    // the test instead of being misread.
    const auto& merge = dynamic_cast<const TVideoMergeTask&>(*made.Tasks[0]);
    EXPECT_EQ(merge.Title, "");
    ASSERT_EQ(merge.ItemCount(), 2);
    // The files were given as mkv, then avi, and the items have to keep that order, because it is
    // the order in which they are joined.
    EXPECT_EQ(merge.ItemAt(0)->SourceFile, mkv);
    EXPECT_EQ(merge.ItemAt(1)->Profile.Ext, "mp4");
    EXPECT_EQ(merge.ItemAt(1)->OutputFile, "") << "an item has no output of its own";
}

TEST(TaskFactoryNamesTest, PlainAndMergedOutputs) {
    // Only the last extension is replaced: "a b.c.avi" keeps its ".c" and its space. A name
    // without an extension, as in the last line, simply gets the new one.
    EXPECT_EQ(PlainOutputName("/out/", "/in/a b.c.avi", "mp4"), "/out/a b.c.mp4");
    EXPECT_EQ(MergedOutputName("/out/", "/in/a b.c.avi", "mkv"), "/out/a b.c(MergedVideo).mkv");
    EXPECT_EQ(MergedOutputName("/out/", "/in/noext", "mkv"), "/out/noext(MergedVideo).mkv");
}

TEST(TaskFactoryChecksTest, AnEditedTaskIsCheckedAsANewOne) {
    TVideoConvertTask task(Fixture("clip.avi"));
    // Reads the picture size and the duration, against which the crop and the segments below are
    // measured.
    ASSERT_TRUE(task.VideoInfo.Read(true, BuiltInOnly));
    EXPECT_TRUE(CheckTask(task).empty());
    // 120 from each of two opposite edges takes the whole height of 240.
    task.Crop = TEdges{0, 120, 0, 120};
    auto add = [&](bool checked, double start, double end) {
        task.SplitInfo.Segments.push_back(
            std::make_unique<TSplitSegment>(TSplitSegment{checked, start, end}));
    };
    add(true, 1, 2);
    add(false, 50, 60);  // not cut: not checked
    // Starts at 5 s in a 3 s clip. The end of -1 does not save it, as the start alone is already
    // outside.
    add(true, 5, -1);
    // The check gathers all it finds instead of stopping at the first: the crop comes before the
    // segment, and the unchecked segment adds nothing.
    const std::vector<TTaskCheck> checks = CheckTask(task);
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].Kind, TTaskProblem::CropLeavesNoPicture);
    EXPECT_EQ(checks[1].Kind, TTaskProblem::SegmentOutsideSource);
    // The words must be those CheckSegment gives for the same segment, so that a segment is
    // described alike wherever it is checked.
    EXPECT_EQ(checks[1].Words, CheckSegment({true, 5, -1}, task.VideoInfo).Failure().Why);

    // Crop and segments are cleared so that the number of segments is the only thing left to fail.
    // Exactly 1000 pass, and one more is refused.
    task.Crop = {};
    task.SplitInfo.ClearSegments();
    for (int i = 0; i < kMostPieces; ++i)
        add(true, -1, -1);
    EXPECT_TRUE(CheckTask(task).empty());
    add(true, -1, -1);
    ASSERT_EQ(CheckTask(task).size(), 1u);
    EXPECT_EQ(CheckTask(task)[0].Kind, TTaskProblem::TooManyPieces);

    // A merge's items each with their own.
    std::vector<std::unique_ptr<TVideoConvertTask>> items;
    // Both copies start with the 1001 segments. The first keeps them and fails by number; the
    // second drops them and fails by a crop of the full width of 320, so each problem can be
    // traced to its item.
    items.push_back(task.CloneItem());
    items.push_back(task.CloneItem());
    items[1]->SplitInfo.ClearSegments();
    items[1]->Crop = TEdges{320, 0, 0, 0};
    TVideoMergeTask merge(task.Profile, std::move(items));
    const std::vector<TTaskCheck> merged = CheckTask(merge);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].Kind, TTaskProblem::TooManyPieces);
    EXPECT_EQ(merged[1].Kind, TTaskProblem::CropLeavesNoPicture);
}

TEST_F(TaskFactoryTest, SourcesReadSideBySideAnswerAsReadOneByOne) {
    // Good files, a broken one and a folder are mixed so that a result in the wrong place shows
    // up. The same clip stands first and last, so one file may be read twice at the same time.
    const QStringList files = {Fixture("clip.avi"), Broken(),
                               Fixture("clip.mkv"), Folder(),
                               Fixture("tone.mp3"), Fixture("small.mp4"),
                               Fixture("clip.avi")};
    // One thread, fewer threads than the seven files, and more threads than there are files.
    for (const int threads : {1, 3, 16}) {
        const std::vector<TReadSource> read =
            ReadSources(files, TUsingDecodingMode::BuiltInOnly, threads);
        ASSERT_EQ(read.size(), static_cast<size_t>(files.size())) << threads;
        for (qsizetype i = 0; i < files.size(); ++i) {
            // The file read by itself is the measure: whatever the number of threads, entry i has
            // to answer for file i.
            const TReadSource alone = ReadSource(files[i], TUsingDecodingMode::BuiltInOnly);
            const TReadSource& r = read[static_cast<size_t>(i)];
            ASSERT_EQ(r.Task != nullptr, alone.Task != nullptr) << threads << " " << i;
            ASSERT_EQ(r.Problem.has_value(), alone.Problem.has_value()) << threads << " " << i;
            if (r.Problem) {
                EXPECT_EQ(r.Problem->Kind, alone.Problem->Kind) << threads << " " << i;
                // A file with a problem has no task, so the comparisons below would follow a null
                // pointer.
                continue;
            }
            EXPECT_EQ(r.Task->SourceFile, alone.Task->SourceFile) << threads << " " << i;
            EXPECT_DOUBLE_EQ(r.Task->VideoInfo.duration, alone.Task->VideoInfo.duration)
                << threads << " " << i;
        }
    }
    // Nothing is begun once the run is to stop.
    const std::vector<TReadSource> skipped =
        ReadSources(files, TUsingDecodingMode::BuiltInOnly, 4, [] { return true; });
    // A file that was skipped has neither a task nor a problem, which tells it apart from one that
    // was read and from one that failed.
    for (const TReadSource& r : skipped)
        EXPECT_TRUE(!r.Task && !r.Problem);
}

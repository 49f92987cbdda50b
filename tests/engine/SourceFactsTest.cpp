// What a source says of itself reaches its outputs: its tags (the task's own fields over them,
// none with --no-source-tags) and its chapters, cut, split and merged with the time line.
#include <gtest/gtest.h>

#include <QFile>

#include "TaskRun.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// H.264 and AAC fit both Matroska and MP4, so one set of codec values serves every format case and
// only the container changes.
TProfile Quick(const char* format, const char* ext) {
    return MakeProfile(format, ext, 0,
                       {{"vcodec", "libx264"},
                        {"preset", "ultrafast"},
                        {"acodec", "aac"},
                        {"b", "400"},
                        {"ab", "96"}});
}

// Three seconds with global tags, the encoder's among them, and three chapters of a second each.
QString MakeSource(const TempDir& dir, const char* ext) {
    const QString meta = dir.File("meta.txt");
    QFile file(meta);
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot stand in a
    // function that returns a QString. A failure is recorded and the path is handed back all the
    // same.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The first line is the header by which ffmpeg knows the ffmetadata format. The global tags
    // have to come before the first [CHAPTER], since a key after a section header belongs to that
    // section.
    file.write(
        ";FFMETADATA1\ntitle=Holiday\ndate=2024\nartist=Ann\ncomment=By the sea\n"
        "location=+48.8577+002.2950/\ncreation_time=2024-06-01T10:00:00.000000Z\n"
        "encoder=SomeEncoder 1.0\n");
    const char* const titles[] = {"One", "Two", "Three"};
    // With a time base of 1/1000 the numbers are milliseconds: i = 1 writes START=1000 and
    // END=2000, the second from 1 to 2. Each chapter ends where the next begins, so there are no
    // gaps.
    for (int i = 0; i < 3; ++i)
        file.write(QString("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%1\nEND=%2\ntitle=%3\n")
                       .arg(i * 1000)
                       .arg((i + 1) * 1000)
                       .arg(titles[i])
                       .toUtf8());
    // Closing flushes the buffered text to disk. The ffmpeg process started next opens the file by
    // its path and could otherwise find it empty or cut short.
    file.close();
    const QString path = dir.File(QString("source.") + ext);
    // Input 0 is the pictures, input 1 the sound and input 2 the metadata file, and the maps below
    // refer to them by these numbers. A new input has to go last, or the numbers must change with
    // it.
    EXPECT_TRUE(RunFfmpeg({"-f",
                           "lavfi",
                           "-i",
                           "testsrc2=size=320x240:rate=25:duration=3",
                           "-f",
                           "lavfi",
                           "-i",
                           "sine=sample_rate=48000:duration=3",
                           "-f",
                           "ffmetadata",
                           "-i",
                           meta,
                           "-map",
                           "0:v",
                           "-map",
                           "1:a",
                           "-map_metadata",
                           "2",
                           "-map_chapters",
                           "2",
                           "-c:v",
                           "libx264",
                           "-preset",
                           "ultrafast",
                           "-pix_fmt",
                           "yuv420p",
                           "-c:a",
                           "aac",
                           path}));
    return path;
}

// The size check leaves only this function when it fails, which keeps the indexing below in range,
// while the calling test goes on. The tolerance of 0.05 s is a little more than one picture at 25
// a second (0.04 s), so a boundary may move by one picture.
void ExpectChapters(const QString& output, const std::vector<ProbeChapter>& want) {
    const std::vector<ProbeChapter> got = Chapters(output);
    ASSERT_EQ(got.size(), want.size()) << output.toStdString();
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].title, want[i].title);
        EXPECT_NEAR(got[i].start, want[i].start, 0.05);
        EXPECT_NEAR(got[i].end, want[i].end, 0.05);
    }
}

// The name becomes the end of the test's name, so it has to be unique in the list and made of
// letters, digits and underscores, as GoogleTest demands.
struct FormatCase {
    const char* format;
    const char* ext;
    TDecoderMode decoder;
    const char* name;
};

class SourceFactsTest : public ::testing::TestWithParam<FormatCase> {};

}  // namespace

TEST_P(SourceFactsTest, TagsAndChaptersAreKeptAndTheTasksFieldsWin) {
    const FormatCase& c = GetParam();
    TempDir dir;
    // The source has the same extension as the output, so the MP4 case reads its tags from MP4 as
    // well as writing them there.
    const QString source = MakeSource(dir, c.ext);
    // An empty title means the task asks for none of its own: with the tags kept, "Holiday" then
    // comes through, and with them dropped the output has no title.
    struct Case {
        const char* name;
        bool keep;
        const char* title;  // the task's own
        const char* wantTitle;
        const char* wantArtist;
        const char* wantLocation;
    };
    const Case cases[] = {
        {"kept", true, "", "Holiday", "Ann", "+48.8577+002.2950/"},
        {"own title", true, "Mine", "Mine", "Ann", "+48.8577+002.2950/"},
        {"dropped", false, "", "", "", ""},
        {"dropped, own title", false, "Mine", "Mine", "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString output = dir.File(QString("out.") + c.ext);
        // All four cases write to the same path. Without the removal, a run that wrote nothing
        // could be judged by the file of the case before.
        QFile::remove(output);
        auto task = MakeTask(source, output, Quick(c.format, c.ext), c.decoder);
        task->KeepSourceTags = k.keep;
        task->Title = k.title;
        TaskRun run(*task);
        ASSERT_EQ(run.result, TConvertResult::Finished);
        const ProbeResult probe = Probe(output);
        EXPECT_EQ(probe.Tag("title"), k.wantTitle);
        EXPECT_EQ(probe.Tag("artist"), k.wantArtist);
        EXPECT_EQ(probe.Tag("location"), k.wantLocation);
        EXPECT_EQ(probe.Tag("comment"), k.keep ? "By the sea" : "");
        EXPECT_EQ(probe.Tag("date"), k.keep ? "2024" : "");
        // The first ten characters are the date part of the ISO time, so the form in which a
        // container gives the time of day does not matter.
        EXPECT_EQ(probe.Tag("creation_time").left(10), k.keep ? "2024-06-01" : "");
        // The encoder tag names what wrote the source, so it must not be carried over even when
        // tags are kept. Any other value passes, and so does none.
        EXPECT_NE(probe.Tag("encoder"), "SomeEncoder 1.0");
        // Chapters are kept either way.
        ExpectChapters(output, {{0, 1, "One"}, {1, 2, "Two"}, {2, 3, "Three"}});
    }
}

// The two Matroska cases differ only in the decoder, which shows that tags and chapters do not
// depend on who reads the pictures.
INSTANTIATE_TEST_SUITE_P(Formats, SourceFactsTest,
                         ::testing::Values(FormatCase{"matroska", "mkv", BuiltInOnly, "Mkv"},
                                           FormatCase{"mp4", "mp4", BuiltInOnly, "Mp4"},
                                           FormatCase{"matroska", "mkv", DirectShowOnly,
                                                      "MkvThroughTheGraph"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cut keeps the chapters of its stretch, from its own start; segments joined into one file
// follow each other; a split gives each piece its part; a merge puts the second item's chapters
// after the first item's.
TEST(SourceChapters, FollowCutsSplitsAndMerges) {
    TempDir dir;
    const QString source = MakeSource(dir, "mkv");
    const TProfile profile = Quick("matroska", "mkv");
    {
        SCOPED_TRACE("cut");
        auto task = MakeTask(source, dir.File("cut.mkv"), profile);
        // The cut takes 0.5 from each time and clips to its 2 seconds: "One" keeps 0.5 to 1 and
        // becomes 0 to 0.5, "Two" moves to 0.5 to 1.5, and "Three" keeps its first half second.
        task->SplitInfo.Segments.push_back(
            std::make_unique<TSplitSegment>(TSplitSegment{true, 0.5, 2.5}));
        TaskRun run(*task);
        ASSERT_EQ(run.result, TConvertResult::Finished);
        ASSERT_EQ(task->Outcome.Outputs.size(), 1);
        ExpectChapters(task->Outcome.Outputs[0],
                       {{0, 0.5, "One"}, {0.5, 1.5, "Two"}, {1.5, 2, "Three"}});
    }
    {
        SCOPED_TRACE("segments joined into one");
        auto task = MakeTask(source, dir.File("joined.mkv"), profile);
        // The first segment is 0.7 s long, so what the second one holds starts at 0.7: "Three"
        // from 2.0 to 2.8 becomes 0.7 to 1.5. "Two" keeps just 1.0 to 1.2, as the rest of it falls
        // into the gap.
        for (const auto& [start, end] : {std::pair{0.5, 1.2}, std::pair{2.0, 2.8}})
            task->SplitInfo.Segments.push_back(
                std::make_unique<TSplitSegment>(TSplitSegment{true, start, end}));
        // This is what makes one output of the two segments, hence the single entry expected in
        // Outputs.
        task->SplitInfo.WholeOne = true;
        TaskRun run(*task);
        ASSERT_EQ(run.result, TConvertResult::Finished);
        ASSERT_EQ(task->Outcome.Outputs.size(), 1);
        ExpectChapters(task->Outcome.Outputs[0],
                       {{0, 0.5, "One"}, {0.5, 0.7, "Two"}, {0.7, 1.5, "Three"}});
    }
    {
        SCOPED_TRACE("split");
        auto task = MakeTask(source, dir.File("split.mkv"), profile);
        // The pieces are 0 to 1.6 and 1.6 to 3, so "Two" is divided: 0.6 s end the first piece and
        // 0.4 s open the second, under the same title.
        task->SplitInfo.SplitByTime(task->SourceDuration(), 1.6);
        TaskRun run(*task);
        ASSERT_EQ(run.result, TConvertResult::Finished);
        ASSERT_EQ(task->Outcome.Outputs.size(), 2);
        ExpectChapters(task->Outcome.Outputs[0], {{0, 1, "One"}, {1, 1.6, "Two"}});
        ExpectChapters(task->Outcome.Outputs[1], {{0, 0.4, "Two"}, {0.4, 1.4, "Three"}});
    }
    {
        SCOPED_TRACE("merge");
        std::vector<std::unique_ptr<TVideoConvertTask>> items;
        items.push_back(MakeTask(source, {}, profile));
        items.push_back(MakeTask(source, {}, profile));
        TVideoMergeTask merge(profile, std::move(items));
        merge.OutputFile = dir.File("merged.mkv");
        TaskRun run(merge);
        ASSERT_EQ(run.result, TConvertResult::Finished);
        const std::vector<ProbeChapter> got = Chapters(merge.OutputFile);
        // Must stop the test here, since got[2] and got[3] are read below.
        ASSERT_EQ(got.size(), 6u);
        // The second item begins where the first one's file time ends.
        const double second = got[3].start;
        // The join is measured in the output instead of being fixed at 3, because coded sound and
        // pictures need not end exactly there. The second item's chapters are then checked against
        // the measured start.
        EXPECT_NEAR(second, 3.0, 0.1);
        ExpectChapters(merge.OutputFile, {{0, 1, "One"},
                                          {1, 2, "Two"},
                                          {2, got[2].end, "Three"},
                                          {second, second + 1, "One"},
                                          {second + 1, second + 2, "Two"},
                                          {second + 2, second + 3, "Three"}});
    }
}

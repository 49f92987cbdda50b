// A source's subtitle tracks reach the output as the task keeps them, in the codec the output's
// format takes, with their times cut, split and merged with the pictures.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "TaskRun.h"
#include "engine/Subtitles.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Three lines, the same in every track of the sources.
constexpr char kSrt[] =
    "1\n00:00:00,500 --> 00:00:01,500\nOne\n\n"
    "2\n00:00:02,000 --> 00:00:03,000\nTwo\n\n"
    "3\n00:00:03,200 --> 00:00:03,800\nThree\n";

struct TEvent {
    double Start, Length;
};
const std::vector<TEvent> kEvents{{0.5, 1.0}, {2.0, 1.0}, {3.2, 0.6}};

// Four seconds of pictures and sound with the lines as SubRip (English) and ASS (German) in
// Matroska, or as mov_text (French) in MP4; made once for the run of the tests.
QString Source(const QString& name) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (QFileInfo::exists(path))
        return path;
    const QString srt = dir.filePath("lines.srt");
    QFile f(srt);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(kSrt) > 0);
    f.close();
    QStringList args{"-y",
                     "-f",
                     "lavfi",
                     "-i",
                     "testsrc=size=320x240:rate=25:duration=4",
                     "-f",
                     "lavfi",
                     "-i",
                     "sine=frequency=440:duration=4",
                     "-i",
                     srt};
    const bool mkv = name.endsWith(".mkv");
    if (mkv)
        args << "-i" << srt;
    args << "-map"
         << "0:v"
         << "-map"
         << "1:a"
         << "-map"
         << "2:s";
    if (mkv)
        args << "-map"
             << "3:s";
    args << "-c:v"
         << "libx264"
         << "-preset"
         << "ultrafast"
         << "-pix_fmt"
         << "yuv420p"
         << "-c:a"
         << "aac";
    if (mkv)
        args << "-c:s:0"
             << "srt"
             << "-metadata:s:s:0"
             << "language=eng"
             << "-c:s:1"
             << "ass"
             << "-metadata:s:s:1"
             << "language=ger";
    else
        args << "-c:s"
             << "mov_text"
             << "-metadata:s:s:0"
             << "language=fre";
    args << path;
    EXPECT_TRUE(RunFfmpeg(args)) << name.toStdString();
    return path;
}

TProfile Output(const char* format, const char* ext) {
    const bool vp8 = QLatin1String(format) == "webm";
    return MakeProfile(format, ext, 0,
                       {{"vcodec", vp8 ? "libvpx" : "libx264"},
                        {vp8 ? "deadline" : "preset", vp8 ? "realtime" : "ultrafast"},
                        {"acodec", vp8 ? "libopus" : "aac"},
                        {"ar", "48000"},
                        {"ac", "2"},
                        {"b", "400"},
                        {"ab", "96"}});
}

QString Ffprobe(const QStringList& args) {
    QProcess p;
    p.start("ffprobe", QStringList{"-v", "error"} + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The codec and language of each subtitle stream: "subrip,eng".
QStringList SubtitleStreams(const QString& path) {
    const QString out = Ffprobe({"-select_streams", "s", "-show_entries",
                                 "stream=codec_name:stream_tags=language", "-of", "csv=p=0", path});
    return out.isEmpty() ? QStringList{} : out.split(u'\n');
}

// The start and length of each packet of a subtitle stream with text in it, seconds of the
// file's time line (MP4 fills the time between lines with empty ones).
std::vector<TEvent> Events(const QString& path, int stream) {
    const double start =
        Ffprobe({"-show_entries", "format=start_time", "-of", "csv=p=0", path}).toDouble();
    std::vector<TEvent> events;
    const QString out = Ffprobe({"-select_streams", QString("s:%1").arg(stream), "-show_entries",
                                 "packet=pts_time,duration_time,size", "-of", "csv=p=0", path});
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u',');
        if (parts.size() >= 3 && parts[2].toInt() > 2)
            events.push_back({parts[0].toDouble() - start, parts[1].toDouble()});
    }
    return events;
}

void ExpectEvents(const QString& path, int stream, const std::vector<TEvent>& want,
                  double near = 0.05) {
    const std::vector<TEvent> got = Events(path, stream);
    ASSERT_EQ(got.size(), want.size()) << path.toStdString() << " stream " << stream;
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].Start, want[i].Start, near);
        EXPECT_NEAR(got[i].Length, want[i].Length, near);
    }
}

// The text of a subtitle stream, as ffmpeg reads it back into SubRip.
QString TextOf(const QString& path, int stream) {
    QByteArray out;
    if (!RunFfmpeg({"-i", path, "-map", QString("0:s:%1").arg(stream), "-f", "srt", "-"}, &out))
        return {};
    return QString::fromUtf8(out);
}

struct SubtitleCase {
    const char* name;
    const char* source;
    const char* format;
    const char* ext;
    TSubtitles keep;
    std::vector<int> ticked;
    QStringList want;  // codec and language of each subtitle stream of the output
};

class SubtitleKeepTest : public ::testing::TestWithParam<SubtitleCase> {};

}  // namespace

TEST_P(SubtitleKeepTest, KeptTracksTakeTheFormatsCodecWithTheirTimesAndText) {
    const SubtitleCase& c = GetParam();
    TempDir dir;
    const QString output = dir.File(QString("out.") + c.ext);
    auto task = MakeTask(Source(c.source), output, Output(c.format, c.ext));
    task->Subtitles = c.keep;
    task->TickedSubtitles = c.ticked;
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    ASSERT_EQ(SubtitleStreams(output), c.want);
    // A kept track the format cannot hold is left out, and the outcome says so.
    const bool leftOut = c.keep != TSubtitles::None && c.want.isEmpty();
    EXPECT_EQ(task->Outcome.Notes.filter("subtitle").size(), leftOut ? 2 : 0)
        << task->Outcome.Notes.join('\n').toStdString();
    for (int i = 0; i < c.want.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectEvents(output, i, kEvents);
        const QString text = TextOf(output, i);
        for (const char* line : {"One", "Two", "Three"})
            EXPECT_TRUE(text.contains(QLatin1String(line))) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Subtitles, SubtitleKeepTest,
    ::testing::Values(
        SubtitleCase{"NoneByDefault", "subs.mkv", "matroska", "mkv", TSubtitles::None, {}, {}},
        SubtitleCase{"AllIntoMkvAsTheyAre",
                     "subs.mkv",
                     "matroska",
                     "mkv",
                     TSubtitles::All,
                     {},
                     {"subrip,eng", "ass,ger"}},
        SubtitleCase{"TickedInTheirOrder",
                     "subs.mkv",
                     "matroska",
                     "mkv",
                     TSubtitles::Ticked,
                     {1, 0, 5},
                     {"ass,ger", "subrip,eng"}},
        SubtitleCase{"IntoMp4AsMovText",
                     "subs.mkv",
                     "mp4",
                     "mp4",
                     TSubtitles::All,
                     {},
                     {"mov_text,eng", "mov_text,ger"}},
        SubtitleCase{"IntoWebmAsWebVtt",
                     "subs.mkv",
                     "webm",
                     "webm",
                     TSubtitles::Ticked,
                     {0},
                     {"webvtt,eng"}},
        SubtitleCase{"MovTextIntoMkvAsSubRip",
                     "subs.mp4",
                     "matroska",
                     "mkv",
                     TSubtitles::All,
                     {},
                     {"subrip,fre"}},
        // MOV keeps no language of a text track.
        SubtitleCase{"MovTextIntoMov", "subs.mp4", "mov", "mov", TSubtitles::All, {}, {"mov_text"}},
        // A format that takes no subtitles converts without them.
        SubtitleCase{"NoneInAvi", "subs.mkv", "avi", "avi", TSubtitles::All, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Subtitles, TheSourcesTracksAreListedAndKeptAsAsked) {
    TVideoConvertTask task(Source("subs.mkv"));
    ASSERT_TRUE(task.VideoInfo.Read(true, BuiltInOnly));
    const std::vector<TSubtitleInfo>& listed = task.VideoInfo.facts.Subtitles;
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].Codec, "subrip");
    EXPECT_EQ(listed[0].Language, "eng");
    EXPECT_FALSE(listed[0].Picture);
    EXPECT_EQ(listed[1].Codec, "ass");
    EXPECT_TRUE(KeptSubtitles(task).empty());
    task.Subtitles = TSubtitles::Ticked;
    task.TickedSubtitles = {1, 1, 7, -1};
    EXPECT_EQ(KeptSubtitles(task), std::vector<int>{1});
    task.Subtitles = TSubtitles::All;
    EXPECT_EQ(KeptSubtitles(task), (std::vector<int>{0, 1}));
}

// A line that a cut or a piece boundary crosses is cut there; each piece carries its part.
TEST(Subtitles, TimesFollowCutsSplitsAndMerges) {
    const TProfile profile = Output("matroska", "mkv");
    {
        SCOPED_TRACE("cut");
        TempDir dir;
        auto task = MakeTask(Source("subs.mkv"), dir.File("cut.mkv"), profile);
        task->Subtitles = TSubtitles::All;
        task->SplitInfo.Segments.push_back(
            std::make_unique<TSplitSegment>(TSplitSegment{true, 1.0, 3.5}));
        TaskRun run(*task);
        ASSERT_EQ(run.result, TConvertResult::Finished);
        ASSERT_EQ(task->Outcome.Outputs.size(), 1);
        for (int s = 0; s < 2; ++s)
            ExpectEvents(task->Outcome.Outputs[0], s, {{0, 0.5}, {1.0, 1.0}, {2.2, 0.3}});
    }
    {
        SCOPED_TRACE("split");
        TempDir dir;
        auto task = MakeTask(Source("subs.mkv"), dir.File("split.mkv"), profile);
        task->Subtitles = TSubtitles::Ticked;
        task->TickedSubtitles = {0};
        task->SplitInfo.SplitByTime(task->SourceDuration(), 2.5);
        TaskRun run(*task);
        ASSERT_EQ(run.result, TConvertResult::Finished);
        ASSERT_EQ(task->Outcome.Outputs.size(), 2);
        ExpectEvents(task->Outcome.Outputs[0], 0, {{0.5, 1.0}, {2.0, 0.5}});
        ExpectEvents(task->Outcome.Outputs[1], 0, {{0, 0.5}, {0.7, 0.6}});
    }
    {
        SCOPED_TRACE("merge");
        TempDir dir;
        std::vector<std::unique_ptr<TVideoConvertTask>> items;
        for (const char* source : {"subs.mkv", "subs.mp4"}) {
            items.push_back(MakeTask(Source(source), {}, profile));
            items.back()->Subtitles = TSubtitles::Ticked;
            items.back()->TickedSubtitles = {0};
        }
        TVideoMergeTask merge(profile, std::move(items));
        merge.OutputFile = dir.File("merged.mkv");
        TaskRun run(merge);
        ASSERT_EQ(run.result, TConvertResult::Finished);
        // The second item starts where the longer of the first's pictures and sound ends, a
        // little past 4 s.
        ExpectEvents(merge.OutputFile, 0,
                     {{0.5, 1.0}, {2.0, 1.0}, {3.2, 0.6}, {4.5, 1.0}, {6.0, 1.0}, {7.2, 0.6}}, 0.1);
    }
}

// The tracks are read by libquillon whichever decoder reads the pictures: the graph's outputs
// hold them at the same times.
TEST(Subtitles, TheGraphDecodersOutputsHoldThemToo) {
    TempDir dir;
    const QString output = dir.File("graph.mkv");
    auto task = MakeTask(Source("subs.mkv"), output, Output("matroska", "mkv"), DirectShowOnly);
    task->Subtitles = TSubtitles::All;
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    ASSERT_EQ(SubtitleStreams(output), (QStringList{"subrip,eng", "ass,ger"}));
    ExpectEvents(output, 0, kEvents);
}

/*
 * Makes real media files, spoils some of them in known ways and checks what VerifyOutput says of
 * them against a plan of what they should hold. One good conversion is made on first use and
 * shared, so the tests derive new files from it and leave it untouched. Later tests run a split, a
 * merge and a conversion with verification turned off, and look at the verifications kept in the
 * outcome. The last one fixes the wording shown to the user. The ffmpeg and ffprobe programs must
 * be available.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "TaskRun.h"
#include "engine/Conversion.h"
#include "engine/ConvertTask.h"
#include "engine/FailureText.h"
#include "engine/OutputVerification.h"
#include "support/EventLoop.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Also the profile of the shared good output, so the packets that the damage tests overwrite are
// MPEG-4 pictures in an AVI file.
TProfile AviProfile() {
    return MakeProfile("avi", "avi", 0,
                       {{"vcodec", "mpeg4"},
                        {"acodec", "libmp3lame"},
                        {"b", "800"},
                        {"ab", "128"},
                        {"ar", "44100"},
                        {"ac", "2"}});
}

// Used for the split run, which makes several files; the ultrafast preset keeps the x264 encoding
// short.
TProfile MkvProfile() {
    return MakeProfile("matroska", "mkv", 0,
                       {{"vcodec", "libx264"},
                        {"acodec", "aac"},
                        {"b", "600"},
                        {"ab", "96"},
                        {"preset", "ultrafast"}});
}

// What a ten-second output of picture and sound was given.
TPlannedContent TenSeconds() {
    TPlannedContent planned;
    planned.Pictures = planned.Sound = true;
    planned.SoundTracks = 1;
    // Times are in seconds on the output's own time line, both streams running from 0 to 10. Tests
    // that expect a late stream move these values.
    planned.PictureStart = planned.SoundStart = 0;
    planned.PictureEnd = planned.SoundEnd = 10;
    return planned;
}

// A real output of the ten-second fixture, made once.
const QString& GoodOutput() {
    // Static like the path below, so that the directory lasts as long as the path that points into
    // it.
    static TempDir dir;
    static const QString path = [] {
        const QString out = dir.File("long.avi");
        auto task = MakeTask(Fixture("long.avi"), out, AviProfile());
        TaskRun run(*task);
        // EXPECT and not ASSERT, because a fatal GoogleTest assertion returns without a value and
        // cannot be used in a lambda that returns a string.
        EXPECT_EQ(run.result, TConvertResult::Finished)
            << OutcomeText(run.result, run.failure).toStdString();
        return out;
    }();
    return path;
}

// The stream's packets as ffprobe lists them: byte position and size.
std::vector<std::pair<qint64, qint64>> Packets(const QString& path, const char* stream) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries",
                        "packet=pos,size", "-of", "csv=p=0", path});
    p.waitForFinished(30000);
    std::vector<std::pair<qint64, qint64>> packets;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        // ffprobe prints the fields in its own order, size before position, whatever order was
        // asked for; the two are swapped here to give position first. The empty piece after the
        // last line break has a single field and is skipped.
        if (fields.size() == 2)
            packets.emplace_back(fields[1].toLongLong(), fields[0].toLongLong());
    }
    return packets;
}

// A copy of path whose picture packets from first to last (negative: from the end) hold noise
// where their data was: the container is whole, its pictures are not.
QString Damaged(const QString& path, const QString& copy, int first, int last) {
    // QFile::copy does not overwrite, so a file already there would make the copy fail.
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(path, copy));
    auto packets = Packets(copy, "v:0");
    // Guards the indexes used below, and also shows when ffprobe gave no list at all.
    EXPECT_GT(packets.size(), 50u);
    const int n = static_cast<int>(packets.size());
    QFile f(copy);
    // Opening for reading and writing keeps the contents; write-only would empty the file first.
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    // A fixed seed, so the same bytes are written on every run and a failure can be repeated.
    uint32_t noise = 12345;
    // Negative bounds count back from the end, both inclusive: with 250 packets, -6 to -1 means
    // 244 to 249.
    for (int i = first < 0 ? n + first : first; i <= (last < 0 ? n + last : last); ++i) {
        const auto [pos, size] = packets[static_cast<size_t>(i)];
        QByteArray bytes(static_cast<int>(size), '\0');
        for (char& b : bytes) {
            noise = noise * 1103515245u + 12345u;
            // The top byte is taken because the low bits of such a generator repeat after short
            // periods.
            b = static_cast<char>(noise >> 24);
        }
        // The packet's first bytes stay: the decoder takes it for a picture and meets the noise.
        f.seek(pos + std::min<qint64>(8, size / 2));
        // Writes just as much as was left after the kept bytes, so the next packet and the
        // container's structure stay intact. A packet of 100 bytes keeps 8 and gets 92 of noise;
        // one of 10 keeps 5 and gets 5.
        f.write(bytes.left(static_cast<int>(size - std::min<qint64>(8, size / 2))));
    }
    return copy;
}

struct BrokenCase {
    // Serves as the test's suffix as well as the file name, so it must consist of letters and
    // digits.
    const char* name;
    QStringList ffmpeg;  // made from the good output (the input) with these arguments
    // A regular expression for the whole message, empty for a file that must pass.
    const char* problem;
};

class BrokenOutputTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenOutputTest, NamesWhatIsWrong) {
    const BrokenCase& c = GetParam();
    TempDir dir;
    const QString out = dir.File(QStringLiteral("%1.mkv").arg(c.name));
    QStringList args = {"-i", GoodOutput()};
    // The case's arguments follow the first input, so they can add a second one. Options placed
    // before that second -i apply to it alone, while those after the last input apply to the
    // output.
    args << c.ffmpeg << "-y" << out;
    ASSERT_TRUE(RunFfmpeg(args));
    const TOutputVerification v = VerifyOutput(out, TenSeconds());
    EXPECT_EQ(v.Path, out);
    // The anchors make the whole text count. An empty pattern becomes ^()$, which demands that no
    // problem is named.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^(%1)$").arg(c.problem)).match(v.Problem).hasMatch())
        << c.name << ": " << v.Problem.toStdString();
    EXPECT_EQ(v.Verified, QString(c.problem).isEmpty());
}

// The lengths follow from the ten-second plan: cut at 6.8 s the picture lacks about 3.2 s, and
// sound cut at 7 s lacks about 3. The patterns leave some room because a stream copy cuts at whole
// packets. Two rows call GoodOutput() while the parameters are built, so that conversion already
// runs when GoogleTest registers the tests.
INSTANTIATE_TEST_SUITE_P(
    Outputs, BrokenOutputTest,
    testing::Values(
        BrokenCase{"whole", {"-map", "0", "-c", "copy"}, ""},
        BrokenCase{"nosound", {"-map", "0:v", "-c", "copy"}, "no sound in the output"},
        BrokenCase{"nopicture", {"-map", "0:a", "-c", "copy"}, "no picture in the output"},
        BrokenCase{"short",
                   {"-t", "6.8", "-map", "0", "-c", "copy"},
                   "picture 3\\.[0-4] s shorter than planned"},
        BrokenCase{"shortsound",
                   {"-t", "7", "-i", GoodOutput(), "-map", "0:v", "-map", "1:a", "-c", "copy"},
                   "sound 3\\.[0-1] s shorter than planned"},
        BrokenCase{
            "shifted",
            {"-itsoffset", "1", "-i", GoodOutput(), "-map", "0:v", "-map", "1:a", "-c", "copy"},
            "picture and sound start 1\\.0 s apart"}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// Streams, lengths and packet sizes are as planned here, so the fault can be found only by
// decoding. Six spoiled pictures at the end or four at the start are enough.
TEST(DamagedOutputTest, ADamagedEndIsNamed) {
    TempDir dir;
    const QString end = Damaged(GoodOutput(), dir.File("end.avi"), -6, -1);
    EXPECT_EQ(VerifyOutput(end, TenSeconds()).Problem, "the last second does not decode");
    const QString start = Damaged(GoodOutput(), dir.File("start.avi"), 0, 3);
    EXPECT_EQ(VerifyOutput(start, TenSeconds()).Problem, "the first second does not decode");
    // Damage in the middle is not what the check looks at; the good output itself passes.
    EXPECT_TRUE(VerifyOutput(GoodOutput(), TenSeconds()).Verified);
}

TEST(DamagedOutputTest, NotMediaDoesNotOpen) {
    TempDir dir;
    const QString cut = dir.File("cut.avi");
    // The first 2000 bytes hold the beginning of the header but not the ten seconds the plan asks
    // for.
    QByteArray head = TempDir::Read(GoodOutput()).left(2000);
    dir.Write("cut.avi", head);
    const TOutputVerification v = VerifyOutput(dir.Write("text.avi", "not a video"), TenSeconds());
    EXPECT_FALSE(v.Verified);
    // Just the beginning is compared, since more detail may follow it.
    EXPECT_TRUE(v.Problem.startsWith("the output does not open")) << v.Problem.toStdString();
    // A file cut off after its header holds streams of nothing.
    EXPECT_FALSE(VerifyOutput(cut, TenSeconds()).Verified);
}

TEST(DamagedOutputTest, PlannedStartsApartAreKept) {
    // A source whose sound starts a second late is reproduced so: that is no fault.
    TempDir dir;
    const QString out = dir.File("late.mkv");
    // The same file as the "shifted" case, which fails there. Here the plan expects the gap, so it
    // must pass: the starts are judged against the plan and not against each other.
    ASSERT_TRUE(RunFfmpeg({"-i", GoodOutput(), "-itsoffset", "1", "-i", GoodOutput(), "-map", "0:v",
                           "-map", "1:a", "-c", "copy", "-y", out}));
    TPlannedContent planned = TenSeconds();
    planned.SoundStart = 1;
    // The end moves along with the start, as the sound still lasts ten seconds.
    planned.SoundEnd = 11;
    const TOutputVerification v = VerifyOutput(out, planned);
    EXPECT_TRUE(v.Verified) << v.Problem.toStdString();
}

// Every file of a real conversion is read back and found as planned.
TEST(VerifiedConversionTest, EveryPieceAndMergeIsVerified) {
    TempDir dir;
    {
        auto task = MakeTask(Fixture("long.avi"), dir.File("split.mkv"), MkvProfile());
        // Ten seconds cut every 4 give three pieces, the last one shorter.
        task->SplitInfo.SplitByTime(task->SourceDuration(), 4);
        TaskRun run(*task);
        ASSERT_EQ(run.result, TConvertResult::Finished)
            << OutcomeText(run.result, run.failure).toStdString();
        ASSERT_EQ(task->Outcome.Outputs.size(), 3);
        // Fatal, because the loop below indexes three verifications.
        ASSERT_EQ(task->Outcome.Verifications.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const TOutputVerification& v = task->Outcome.Verifications[static_cast<size_t>(i)];
            EXPECT_TRUE(v.Verified) << v.Path.toStdString() << ": " << v.Problem.toStdString();
            // Asks that each verified path is one of the outputs, without demanding the same
            // order.
            EXPECT_TRUE(task->Outcome.Outputs.contains(v.Path));
        }
        EXPECT_TRUE(task->Outcome.Verified());
    }
    {
        std::vector<std::unique_ptr<TVideoConvertTask>> items;
        items.push_back(MakeTask(Fixture("clip.avi"), {}, AviProfile()));
        items.push_back(MakeTask(Fixture("small.mp4"), {}, AviProfile()));
        // The merge takes over the items, which have no output file of their own; the one file is
        // set on the merge itself.
        TVideoMergeTask merge(AviProfile(), std::move(items));
        merge.OutputFile = dir.File("merged.avi");
        TaskRun run(merge);
        ASSERT_EQ(run.result, TConvertResult::Finished)
            << OutcomeText(run.result, run.failure).toStdString();
        // Two sources but one file written, hence one verification.
        ASSERT_EQ(merge.Outcome.Verifications.size(), 1u);
        EXPECT_TRUE(merge.Outcome.Verified())
            << merge.Outcome.Verifications[0].Problem.toStdString();
        EXPECT_EQ(VerificationText(merge.Outcome.Verifications[0]), "verified");
    }
}

TEST(VerifiedConversionTest, NotVerifiedWhenToldNot) {
    TempDir dir;
    auto task = MakeTask(Fixture("clip.avi"), dir.File("clip.avi"), AviProfile());
    // Drives the conversion directly instead of through TaskRun, because the switch has to be set
    // before Start.
    TConversion c(*task);
    c.SetVerifyOutputs(false);
    bool finished = false;
    QObject::connect(&c, &TConversion::Finished, &c, [&] { finished = true; });
    c.Start();
    // Runs the event loop until the signal has come; without that the conversion could not report
    // its end.
    ASSERT_TRUE(PumpUntil([&] { return finished; }, 120000));
    EXPECT_EQ(c.Outcome().Kind, TOutcomeKind::Converted);
    EXPECT_EQ(c.Outcome().Outputs.size(), 1);
    EXPECT_TRUE(c.Outcome().Verifications.empty());
    // An outcome without verifications does not count as verified: a conversion that succeeded but
    // was not checked must not claim more.
    EXPECT_FALSE(c.Outcome().Verified());
}

// The wording follows the failure's kind and not the result: a CloseFailed run whose output is
// unverified still tells the user that the file was kept.
TEST(VerificationTextTest, SaysTheProblemAndKeepsTheFile) {
    TFailure f;
    f.Kind = TFailureKind::OutputUnverified;
    f.Subject = "/out/clip_2.mkv";
    f.Why = "no sound in the output";
    EXPECT_EQ(OutcomeText(TConvertResult::CloseFailed, f),
              "/out/clip_2.mkv was kept but is wrong: no sound in the output");
    // Fresh, it is neither verified nor has a problem, which reads as not checked. Setting a
    // problem alone turns that into not verified.
    TOutputVerification v;
    EXPECT_EQ(VerificationText(v), "not checked");
    v.Problem = f.Why;
    EXPECT_EQ(VerificationText(v), "not verified: no sound in the output");
}

}  // namespace

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "support/CliRun.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast::test;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// Moving noise of the given strength over a test pattern, with a tone: the stronger, the more
// bits each picture needs.
QString NoisyClip(const TempDir& dir, int noise) {
    const QString path = dir.File(QStringLiteral("noise%1.avi").arg(noise));
    QProcess ffmpeg;
    ffmpeg.start(
        "ffmpeg",
        {"-v", "error", "-y", "-f", "lavfi", "-i",
         QStringLiteral("testsrc2=size=320x240:rate=25:duration=8,noise=alls=%1:allf=t").arg(noise),
         "-f", "lavfi", "-i", "sine=frequency=440:duration=8", "-c:v", "mpeg4", "-q:v", "2", "-c:a",
         "pcm_s16le", path});
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    EXPECT_EQ(ffmpeg.exitCode(), 0);
    return path;
}

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

// The output lands just under the size asked for and never more than 2 % over it, whatever the
// source's difficulty and the codec (two passes where it takes them, one for AV1); the passes'
// statistics stay in a private folder that is gone at the end.
TEST(TargetSizeTest, OutputsFitTheSizeAndThePassesLeaveNothing) {
    struct Case {
        int noise;
        const char* profile;
        const char* ext;
        double least;  // of the size asked for
    };
    // x265 and VP9 keep a few percent under on a clip this short; AV1 takes one pass here.
    const Case cases[] = {
        {4, "General Video/MP4/MP4 Video (H.264 + AAC)", "mp4", 0.97},
        {14, "General Video/MP4/MP4 Video (H.264 + AAC)", "mp4", 0.97},
        {30, "General Video/MP4/MP4 Video (H.264 + AAC)", "mp4", 0.97},
        {14, "General Video/MKV/MKV Video (H.265 + AAC)", "mkv", 0.93},
        {14, "Web Video/WebM/WebM Video (VP9 + Opus)", "webm", 0.95},
        {14, "General Video/AVI/AVI Video (MPEG-4 + MP3)", "avi", 0.97},
        {14, "Web Video/AV1/WebM Video (AV1 + Opus)", "webm", 0.90},
    };
    TempDir sources, home, temp;
    const double target = 0.75;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " noise " + std::to_string(c.noise));
        TempDir out;
        const CliRun r = RunCli({"-o", out.Path(), "--quiet", "-p", c.profile, "--target-size",
                                 QString::number(target), NoisyClip(sources, c.noise)},
                                home.Path(), {}, {"TMPDIR=" + temp.Path()});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString output = out.File(QStringLiteral("noise%1.%2").arg(c.noise).arg(c.ext));
        const double ratio = QFileInfo(output).size() / (target * kMiB);
        EXPECT_GT(ratio, c.least);
        EXPECT_LT(ratio, 1.02);
        const ProbeResult probe = Probe(output);
        ASSERT_TRUE(probe.ok);
        EXPECT_NEAR(probe.duration, 8.0, 0.3);
        EXPECT_EQ(FilesIn(temp.Path()), QStringList()) << "left in the temporary folder";
        EXPECT_EQ(FilesIn(out.Path()).size(), 1) << FilesIn(out.Path()).join(' ').toStdString();
    }
    // Nothing of the passes where the program ran.
    for (const QString& name : FilesIn(home.Path()))
        EXPECT_FALSE(name.contains("log") || name.contains("pass") || name.contains("mbtree"))
            << name.toStdString();
}

// A size no picture fits in is refused with the smallest that does; a split cannot have one.
TEST(TargetSizeTest, ASizeTooSmallOrASplitIsRefused) {
    TempDir sources, home, out;
    const QString clip = NoisyClip(sources, 4);
    const CliRun small =
        RunCli({"-o", out.Path(), "--quiet", "--target-size", "0.02", clip}, home.Path());
    EXPECT_EQ(small.exitCode, 1);
    EXPECT_TRUE(small.err.contains("too small")) << small.err.toStdString();
    EXPECT_TRUE(small.err.contains("the smallest size that fits is 0.2 MB"))
        << small.err.toStdString();
    EXPECT_EQ(FilesIn(out.Path()), QStringList());
    const CliRun split =
        RunCli({"-o", out.Path(), "--target-size", "1", "--split-time", "4", clip}, home.Path());
    EXPECT_EQ(split.exitCode, 2);
    EXPECT_TRUE(split.err.contains("--target-size")) << split.err.toStdString();
}

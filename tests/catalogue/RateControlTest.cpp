/*
 * Converts a short noisy clip with four shipped profiles and compares output sizes to see which
 * rate control setting the encoder obeyed, then checks that a task stopped during its first pass
 * cleans up. DetailedClip makes the source with ffmpeg, and Convert turns a profile, some settings
 * and an output path into a file size. A conversion reports through signals, so after Start the
 * event loop has to be pumped until Finished arrives. The second test drives TConversion itself
 * because it must call Stop from inside a signal.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "engine/Conversion.h"
#include "engine/ConvertTask.h"
#include "profiles/ProfileRules.h"
#include "support/EventLoop.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Detail that costs bits: moving noise over a test pattern, kept nearly losslessly.
QString DetailedClip(const TempDir& dir) {
    const QString path = dir.File("detail.avi");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc2=size=320x240:rate=25:duration=2,noise=alls=18:allf=t", "-f",
                            "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "mpeg4", "-q:v",
                            "1", "-c:a", "pcm_s16le", path});
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    return path;
}

// The size of the output of the named shipped profile with the given settings; -1 on failure.
qint64 Convert(const QString& source, const QString& profileFile,
               const std::vector<std::pair<QString, QString>>& settings, const QString& out) {
    TProfile profile;
    if (!profile.LoadFromFile(REELCAST_PROGRAM_DIR "/profiles/" + profileFile))
        return -1;
    for (const auto& [key, value] : settings)
        if (const QString problem = SetProfileValue(profile, key, value); !problem.isEmpty()) {
            ADD_FAILURE() << problem.toStdString();
            return -1;
        }
    TVideoConvertTask task(source);
    if (!task.VideoInfo.Read(true, BuiltInOnly))
        return -1;
    task.ApplyProfile(profile);
    task.OutputFile = out;
    TConversion c(task);
    bool finished = false;
    // Connected before Start, so that an end reported while Start is still running is not missed.
    QObject::connect(&c, &TConversion::Finished, [&] { finished = true; });
    c.Start();
    // Running out of the four minutes and ending with another result both give -1, which the
    // callers rule out before they compare sizes.
    if (!PumpUntil([&] { return finished; }, 240000) || c.Result() != TConvertResult::Finished)
        return -1;
    return QFileInfo(out).size();
}

}  // namespace

// For each encoder with both ways of spending bits: a higher quality number makes a smaller
// file, and an average bit rate is kept whatever quality number the profile still holds.
TEST(RateControlTest, QualityNumbersAndBitRatesAreEachHonoured) {
    struct Case {
        const char* profile;
        const char* goodQuality;
        const char* poorQuality;
    };
    // The number pairs differ because the quality scales do: H.264 and H.265 commonly run to 51,
    // VP9 and AV1 to 63.
    const Case cases[] = {{"MP4_H264_AAC.xml", "18", "40"},
                          {"MKV_H265_AAC.xml", "20", "42"},
                          {"WEBM_VP9_OPUS.xml", "20", "58"},
                          {"WEBM_AV1_OPUS.xml", "20", "58"}};
    TempDir dir;
    const QString source = DetailedClip(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        const QString ext = QFileInfo(QString::fromLatin1(c.profile)).baseName().startsWith("MKV")
                                ? "mkv"
                            : QString::fromLatin1(c.profile).startsWith("MP4") ? "mp4"
                                                                               : "webm";
        const qint64 good =
            Convert(source, c.profile, {{"ratecontrol", "cq"}, {"crf", c.goodQuality}},
                    dir.File("good." + ext));
        const qint64 poor =
            Convert(source, c.profile, {{"ratecontrol", "cq"}, {"crf", c.poorQuality}},
                    dir.File("poor." + ext));
        // Checked first because a failed poor conversion gives -1, and the comparison below would
        // then pass with -2 against good.
        ASSERT_GT(good, 0);
        ASSERT_GT(poor, 0);
        EXPECT_LT(poor * 2, good) << good << " and " << poor << " bytes";
        // The bit rate rules, not the quality number left behind: 600 kbit/s for two seconds.
        const qint64 average = Convert(
            source, c.profile, {{"ratecontrol", "abr"}, {"crf", c.poorQuality}, {"b", "600"}},
            dir.File("average." + ext));
        ASSERT_GT(average, 0);
        const ProbeResult probe = Probe(dir.File("average." + ext));
        ASSERT_TRUE(probe.ok);
        // Bytes to kbit/s: 150,000 bytes over 2 s are 1,200,000 bits, which gives 600.
        const double kbps = average * 8 / probe.duration / 1000;
        // The accepted range is 360 to 1120 kbit/s.
        EXPECT_GT(kbps, 600 * 0.6) << kbps;
        EXPECT_LT(kbps, 600 * 1.6 + 160) << kbps;  // with the sound and the container
    }
}

// A task stopped in its first pass leaves no statistics and no first-pass file behind.
TEST(RateControlTest, AStoppedTwoPassTaskLeavesNothing) {
    TempDir dir, temp;
    const QString source = DetailedClip(dir);
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.Path().toUtf8());
    {
        // The block ends before the folders are examined, so the conversion and its task are
        // already destroyed and whatever their destructors remove counts as cleaned up.
        TProfile profile;
        ASSERT_TRUE(profile.LoadFromFile(REELCAST_PROGRAM_DIR "/profiles/MP4_H264_AAC.xml"));
        TVideoConvertTask task(source);
        ASSERT_TRUE(task.VideoInfo.Read(true, BuiltInOnly));
        task.ApplyProfile(profile);
        task.TargetSize = 1;
        task.OutputFile = dir.File("fit.mp4");
        TConversion c(task);
        bool finished = false, stopped = false;
        QObject::connect(&c, &TConversion::Finished, [&] { finished = true; });
        QObject::connect(&c, &TConversion::Encoded, [&] {
            // Encoded can arrive more than once; the folder check and Stop belong to the first
            // time.
            if (!stopped) {
                stopped = true;
                // One folder must exist at this moment, or the empty listing at the end would
                // prove nothing about cleaning up.
                EXPECT_EQ(QDir(temp.Path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
                c.Stop();
            }
        });
        c.Start();
        ASSERT_TRUE(PumpUntil([&] { return finished; }, 120000));
        // Fails if the conversion ended without reporting Encoded, in which case nothing was
        // stopped.
        EXPECT_TRUE(stopped);
    }
    qputenv("TMPDIR", before);
    EXPECT_EQ(QDir(temp.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_FALSE(QFileInfo::exists(dir.File("fit.mp4")));
}

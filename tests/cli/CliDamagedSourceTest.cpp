// Damaged sources through reelcast-cli and both decoders: what would be no real output (no
// stream in it, a stream far shorter than the source, hours of a few seconds) fails naming why;
// a stream whose timestamps jump is joined up as the ffmpeg command line joins it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <functional>

#include "support/CliRun.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast::test;

namespace {

const QString kPictures = "testsrc2=size=160x120:rate=25:duration=%1";
const QString kSound = "sine=sample_rate=22050:duration=%1";

QStringList Lavfi(double pictures, double sound) {
    return {"-f", "lavfi", "-i", kPictures.arg(pictures), "-f", "lavfi", "-i", kSound.arg(sound)};
}

// Two seconds of MPEG-TS, then two more whose clock is 10,000 s later, end to end.
QStringList TimestampJump(const TempDir& dir) {
    const QString a = dir.File("a.ts"), b = dir.File("b.ts"), joined = dir.File("jump.ts");
    EXPECT_TRUE(RunFfmpeg(Lavfi(2, 2) << "-c:v"
                                      << "mpeg2video"
                                      << "-c:a"
                                      << "mp2" << a));
    EXPECT_TRUE(RunFfmpeg(Lavfi(2, 2) << "-c:v"
                                      << "mpeg2video"
                                      << "-c:a"
                                      << "mp2"
                                      << "-output_ts_offset"
                                      << "10000" << b));
    QFile out(joined);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(TempDir::Read(a) + TempDir::Read(b));
    return {joined};
}

// Two seconds of Matroska whose pictures' timestamps jump four hours after the first second.
QStringList HoursJump(const TempDir& dir) {
    const QString path = dir.File("hours.mkv");
    EXPECT_TRUE(RunFfmpeg(Lavfi(2, 2) << "-c:v"
                                      << "mpeg4"
                                      << "-c:a"
                                      << "aac"
                                      << "-bsf:v"
                                      << "setts=ts=if(gte(N\\,25)\\,TS+14400000\\,TS)" << path));
    return {path};
}

// A sound stream with no packet at all beside 0.6 s of pictures, converted to sound alone.
QStringList NoStream(const TempDir& dir) {
    const QString path = dir.File("nosound.mkv");
    EXPECT_TRUE(RunFfmpeg(Lavfi(0.6, 0.6) << "-c:v"
                                          << "mpeg4"
                                          << "-c:a"
                                          << "mp2"
                                          << "-frames:a"
                                          << "0" << path));
    return {"-p", "Audio Only/MP3/MP3 Audio", path};
}

// Twenty seconds of pictures with two seconds of sound.
QStringList ShortSound(const TempDir& dir) {
    const QString path = dir.File("short.mkv");
    EXPECT_TRUE(RunFfmpeg(Lavfi(20, 2) << "-c:v"
                                       << "mpeg4"
                                       << "-c:a"
                                       << "mp2" << path));
    return {path};
}

struct DamagedCase {
    const char* name;
    std::function<QStringList(const TempDir&)> make;
    // What the failure says, one of them (the decoders see some faults differently); none: it
    // converts, to the length given.
    QStringList messages;
    double length = 0;
};

using Param = std::tuple<DamagedCase, const char*>;

class CliDamagedSourceTest : public ::testing::TestWithParam<Param> {};

TEST_P(CliDamagedSourceTest, FailsNamingWhyOrConvertsWhatItHolds) {
    const auto& [c, decoder] = GetParam();
    TempDir home, dir, out;
    const QStringList source = c.make(dir);
    const CliRun r = RunCli(QStringList{"-o", out.Path(), "--quiet", "--decoder", decoder} + source,
                            home.Path());
    const QStringList outputs = QDir(out.Path()).entryList(QDir::Files | QDir::Hidden);
    if (c.messages.isEmpty()) {
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        ASSERT_EQ(outputs.size(), 1) << outputs.join(' ').toStdString();
        const ProbeResult probe = Probe(out.File(outputs[0]));
        EXPECT_NEAR(probe.duration, c.length, 0.6);
        // The graph's demuxer joins the parts a few pictures apart; unjoined, they are hours.
        EXPECT_NEAR(CountVideoFrames(out.File(outputs[0])), c.length * 25, c.length * 25 * 0.15);
        return;
    }
    EXPECT_EQ(r.exitCode, 1);
    bool named = false;
    for (const QString& m : c.messages)
        named = named || r.err.contains(m);
    EXPECT_TRUE(named) << r.err.toStdString();
    EXPECT_TRUE(outputs.isEmpty()) << outputs.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CliDamagedSourceTest,
    ::testing::Combine(
        ::testing::Values(
            DamagedCase{"TimestampJump", &TimestampJump, {}, 4},
            DamagedCase{"HoursJump", &HoursJump, {"the source's timestamps jump"}},
            DamagedCase{"NoStream",
                        &NoStream,
                        {"the output would hold no stream", "the source has no sound"}},
            DamagedCase{
                "ShortSound", &ShortSound, {"the sound ended at 00:00:02 of the source's"}}),
        ::testing::Values("builtin", "directshow")),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
    });

}  // namespace

// A 10-bit HDR10 source stays 10-bit through the shipped H.265 profile, with its colour tags and
// its mastering display and light levels, in the stream and in the codec's messages; an 8-bit
// encoder gets 8-bit pictures, with the same tags and the stream's figures.
#include <gtest/gtest.h>

#include <cmath>

#include "TaskRun.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

TProfile Shipped(const char* file) {
    TProfile p;
    EXPECT_TRUE(p.LoadFromFile(QStringLiteral(REELCAST_SOURCE_DIR "/data/profiles/") + file));
    return p;
}

struct DepthCase {
    const char* name;
    const char* profile;
    const char* pixelFormat;
    bool messages;  // the codec's messages carry the mastering display and light levels
};

class DepthTest : public ::testing::TestWithParam<DepthCase> {};

// The source's HDR10 figures, as numbers: ffprobe writes them as fractions, reduced or not.
const std::pair<const char*, double> kLight[] = {{"red_x", 0.68},           {"green_y", 0.69},
                                                 {"white_point_x", 0.3127}, {"max_luminance", 1000},
                                                 {"min_luminance", 0.005},  {"max_content", 1000},
                                                 {"max_average", 400}};

// The number of the first line "key=value" (value a number or a fraction); NaN when none.
double Figure(const QStringList& lines, const QString& key) {
    for (const QString& line : lines) {
        if (!line.startsWith(key + '='))
            continue;
        const QStringList parts = line.mid(key.size() + 1).split('/');
        const double den = parts.size() == 2 ? parts[1].toDouble() : 1;
        return den != 0 ? parts[0].toDouble() / den : std::nan("");
    }
    return std::nan("");
}

}  // namespace

TEST_P(DepthTest, DepthColourAndLightFollowTheEncoder) {
    const DepthCase& c = GetParam();
    TempDir dir;
    const TProfile profile = Shipped(c.profile);
    const QString output = dir.File("out." + profile.Ext);
    auto task = MakeTask(Fixture("hdr10.mkv"), output, profile);
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished) << run.failure.Why.toStdString();
    const ProbeResult probe = Probe(output);
    const ProbeStream* video = probe.First("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->pixelFormat, c.pixelFormat);
    EXPECT_EQ(video->colorPrimaries, "bt2020");
    EXPECT_EQ(video->colorTransfer, "smpte2084");
    EXPECT_EQ(video->colorSpace, "bt2020nc");
    EXPECT_EQ(CountVideoFrames(output), 25);
    // The container says it for every codec; the codec's own messages only where it has them.
    for (const auto& [where, wanted] :
         {std::pair{TProbeOf::Stream, true}, std::pair{TProbeOf::FirstFrame, c.messages}}) {
        const QStringList lines = VideoProbeLines(output, where);
        SCOPED_TRACE(lines.join(' ').toStdString());
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.contains("side_data_type=Mastering display metadata"), wanted);
        EXPECT_EQ(lines.contains("side_data_type=Content light level metadata"), wanted);
        for (const auto& [key, value] : kLight) {
            const double figure = Figure(lines, key);
            if (wanted)
                EXPECT_NEAR(figure, value, value * 1e-4) << key;
            else
                EXPECT_TRUE(std::isnan(figure)) << key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Depth, DepthTest,
    ::testing::Values(DepthCase{"H265KeepsTenBits", "MKV_H265_AAC.xml", "yuv420p10le", true},
                      DepthCase{"Vp9KeepsTenBits", "WEBM_VP9_OPUS.xml", "yuv420p10le", false},
                      DepthCase{"Av1KeepsTenBits", "MKV_AV1_OPUS.xml", "yuv420p10le", false},
                      DepthCase{"H264GetsEightBits", "MKV_H264_AAC.xml", "yuv420p", false}),
    [](const auto& info) { return std::string(info.param.name); });

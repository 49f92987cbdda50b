// A 5.1 source keeps its six channels where the profile says "Original" (0), and a downmix to
// stereo is the standard one, heard on the decoded samples: each channel of the source has a
// tone of its own.
#include <gtest/gtest.h>

#include "TaskRun.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// The source's channels, in the order of its layout (and of kSurroundTones).
enum TChannel : uint8_t { FrontLeft, FrontRight, Centre, Lfe, BackLeft, BackRight };

// The rate and bit rate are the same for every case, so cases differ only in container, codec and
// channel count. The count is passed as text, like the other profile values.
TProfile Sound(const char* format, const char* ext, const char* acodec, const char* channels) {
    return MakeProfile(
        format, ext, 0,
        {{"vn", "1"}, {"acodec", acodec}, {"ar", "48000"}, {"ac", channels}, {"ab", "256"}});
}

// The result is indexed by output channel, then by tone in the order of kSurroundTones. For a
// source channel TChannel therefore serves as the tone index, and in an output that keeps the
// layout levels[ch][ch] is a channel's own tone.
std::vector<std::vector<double>> LevelsOf(const QString& output) {
    const std::vector<int> tones(std::begin(kSurroundTones), std::end(kSurroundTones));
    return ToneLevels(output, 0, tones, 0.5, 2.5);
}

QString Convert(const TempDir& dir, const TProfile& profile) {
    const QString output = dir.File(QStringLiteral("out.") + profile.Ext);
    auto task = MakeTask(Fixture("surround.mkv"), output, profile);
    TaskRun run(*task);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
    // After a failed run the path is still returned, and the callers' checks of the probe stop the
    // test.
    EXPECT_EQ(run.result, TConvertResult::Finished);
    return output;
}

struct KeepCase {
    const char* name;
    const char* format;
    const char* ext;
    const char* acodec;
};

class OriginalChannelsTest : public ::testing::TestWithParam<KeepCase> {};

}  // namespace

TEST_P(OriginalChannelsTest, EachChannelKeepsItsPlaceAndTone) {
    const KeepCase& c = GetParam();
    TempDir dir;
    const QString output = Convert(dir, Sound(c.format, c.ext, c.acodec, "0"));
    const ProbeResult probe = Probe(output);
    const ProbeStream* sound = probe.First("audio");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->channels, 6);
    EXPECT_EQ(sound->channelLayout, "5.1");
    const auto levels = LevelsOf(output);
    ASSERT_EQ(levels.size(), 6u);
    // The source is measured in the same way as the output, so the limits below are relative to
    // its real levels and need no fixed numbers.
    const auto source = LevelsOf(Fixture("surround.mkv"));
    ASSERT_EQ(source.size(), 6u);
    for (size_t ch = 0; ch < 6; ++ch) {
        SCOPED_TRACE(ch);
        for (size_t tone = 0; tone < 6; ++tone) {
            // A channel's own tone may differ by 12% and a foreign one may reach 2% of it. For a
            // source level of 0.10 that means 0.088 to 0.112 for its own and under 0.002 for the
            // others, so two swapped channels fail both checks.
            if (tone == ch)
                EXPECT_NEAR(levels[ch][tone], source[ch][ch], source[ch][ch] * 0.12);
            else
                EXPECT_LT(levels[ch][tone], source[ch][ch] * 0.02) << "tone " << tone;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Channels, OriginalChannelsTest,
                         ::testing::Values(KeepCase{"Aac", "matroska", "mkv", "aac"},
                                           KeepCase{"Opus", "webm", "webm", "libopus"},
                                           KeepCase{"Flac", "flac", "flac", "flac"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Stereo from 5.1: each side gets its front at full level, the centre and its surround at
// -3 dB, the LFE not at all.
TEST(DownmixTest, StereoIsTheStandardMix) {
    for (const char* acodec : {"flac", "aac"}) {
        SCOPED_TRACE(acodec);
        const bool lossless = QLatin1String(acodec) == "flac";
        TempDir dir;
        const QString output = Convert(dir, lossless ? Sound("flac", "flac", "flac", "2")
                                                     : Sound("matroska", "mkv", "aac", "2"));
        const ProbeResult probe = Probe(output);
        ASSERT_NE(probe.First("audio"), nullptr);
        EXPECT_EQ(probe.First("audio")->channels, 2);
        const auto levels = LevelsOf(output);
        ASSERT_EQ(levels.size(), 2u);
        // FLAC adds no coding loss, so its ratios are held tighter: around 0.707 it may range from
        // about 0.687 to 0.727, AAC from about 0.627 to 0.787.
        const double tolerance = lossless ? 0.02 : 0.08;  // of the level ratio
        // Each tuple holds the output side, the front and back channels that feed it, and the
        // opposite front and back, which must not be heard there.
        for (const auto& [side, front, back, across, acrossBack] :
             {std::tuple{0, FrontLeft, BackLeft, FrontRight, BackRight},
              std::tuple{1, FrontRight, BackRight, FrontLeft, BackLeft}}) {
            SCOPED_TRACE(side);
            const std::vector<double>& l = levels[static_cast<size_t>(side)];
            // Levels are judged as ratios to the side's own front tone, so a gain applied to the
            // whole mix does not matter. The check below keeps a silent side from being used as
            // the divisor.
            const double full = l[front];
            ASSERT_GT(full, 0.02);
            EXPECT_NEAR(l[Centre] / full, M_SQRT1_2, tolerance);
            EXPECT_NEAR(l[back] / full, M_SQRT1_2, tolerance);
            EXPECT_LT(l[Lfe] / full, 0.01);
            EXPECT_LT(l[across] / full, 0.01);
            EXPECT_LT(l[acrossBack] / full, 0.01);
        }
    }
}

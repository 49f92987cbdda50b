// The Windows Media and RealMedia outputs take what their codecs cannot store as it is, at the
// nearest they can, and say so.
#include <gtest/gtest.h>

#include "TaskRun.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Fixes the arguments, because LimitCase holds a pointer to a function that takes none.
TProfile Wmv() {
    return WmvPluginProfile("auto", "0");
}

// The size and rate describe the source to generate; width, height, outputRate and note are what
// the conversion must give. The profile is a function, called only once the test runs.
struct LimitCase {
    const char* name;
    TProfile (*profile)();
    const char* size;
    int rate;
    int width, height;
    double outputRate;
    const char* note;
};

class PluginLimitsTest : public ::testing::TestWithParam<LimitCase> {};

}  // namespace

TEST_P(PluginLimitsTest, WhatTheCodecCannotStoreComesOutAtTheNearestAndIsSaid) {
    const LimitCase& c = GetParam();
    TempDir dir;
    const QString source = dir.File("source.mkv");
    // The source lasts one second, so its picture count equals its rate, and FFV1 keeps even a 4x4
    // picture as generated.
    ASSERT_TRUE(
        RunFfmpeg({"-f", "lavfi", "-i", QString("testsrc2=s=%1:r=%2:d=1").arg(c.size).arg(c.rate),
                   "-f", "lavfi", "-i", "sine=d=1", "-c:v", "ffv1", "-c:a", "pcm_s16le", source}));
    const TProfile profile = c.profile();
    const QString out = dir.File("out." + profile.Ext);
    auto task = MakeTask(source, out, profile);
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished) << run.failure.Why.toStdString();
    const ProbeResult probe = Probe(out);
    ASSERT_TRUE(probe.ok);
    const ProbeStream* video = probe.First("video");
    // An assertion that ends the test here, since the next lines read through the pointer.
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->width, c.width);
    EXPECT_EQ(video->height, c.height);
    // For WmvFast, 187 pictures go in and 28 to 32 may come out.
    EXPECT_NEAR(CountVideoFrames(out), c.outputRate, 2);  // one second of pictures
    // The whole list is compared, so a second note or a changed word fails too.
    EXPECT_EQ(task->Outcome.Notes, QStringList{QString::fromLatin1(c.note)});
}

// RealTiny's source is 8x6 while its note says 8x4: the size in a note need not be the source's.
INSTANTIATE_TEST_SUITE_P(
    Plugins, PluginLimitsTest,
    ::testing::Values(LimitCase{"WmvTiny", Wmv, "4x4", 25, 16, 16, 25,
                                "WMV cannot store pictures of 4x4: converted at 16x16"},
                      LimitCase{"WmvFast", Wmv, "320x240", 187, 320, 240, 30,
                                "WMV cannot store 187 pictures a second: converted at 30"},
                      LimitCase{"RealTiny", RealPluginProfile, "8x6", 25, 32, 16, 25,
                                "RealVideo cannot store pictures of 8x4: converted at 32x16"}),
    [](const auto& info) { return std::string(info.param.name); });

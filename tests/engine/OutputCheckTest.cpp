// What makes a run's files no real output: nothing in them, a time line a jump of the
// timestamps made, a stream far shorter than the source; and what honest files do instead.
#include <gtest/gtest.h>

#include "engine/OutputCheck.h"

using namespace reelcast;

TEST(OutputCheckTest, AFileGivenNothingIsHollow) {
    EXPECT_FALSE(HollowOutputWhy({}).isEmpty());
    EXPECT_TRUE(HollowOutputWhy({1, 0}).isEmpty());
    EXPECT_TRUE(HollowOutputWhy({0, 1}).isEmpty());
}

struct SpanCase {
    const char* name;
    TRunSpan span;
    bool jumped;
};

class JumpedTimelineTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(JumpedTimelineTest, IsToldOnlyForAJump) {
    const SpanCase& c = GetParam();
    EXPECT_EQ(!JumpedTimelineWhy(c.span).isEmpty(), c.jumped) << c.name;
}

// Start, reached, length, pictures, rate, sound.
INSTANTIATE_TEST_SUITE_P(
    Cases, JumpedTimelineTest,
    ::testing::Values(
        SpanCase{"Honest", {0, 10, 10, 250, 25, 10}, false},
        // A header that states half the length: the pictures fill what the time line says.
        SpanCase{"ContainerStatesHalf", {0, 20, 10, 500, 25, 20}, false},
        // Variable rate: few pictures held long, the sound fills the time line.
        SpanCase{"StillPicturesWithSound", {0, 60, 60, 12, 25, 60}, false},
        // A slide show without sound, at the rate its pictures take.
        SpanCase{"SlideShow", {0, 60, 60, 12, 0.2, 0}, false},
        SpanCase{"UnknownLength", {0, 10, -1, 250, 25, 10}, false},
        SpanCase{"RangeOfALongSource", {100, 160, 160, 1500, 25, 60}, false},
        // Two seconds whose timestamps jump by hours, stated so or not.
        SpanCase{"JumpStatedInTheLength", {0, 14402, 14402, 50, 25, 2}, true},
        SpanCase{"JumpPastTheLength", {0, 16776, 2, 50, 25, 2}, true},
        SpanCase{"SoundOnlyJump", {0, 9000, -1, 0, 0, 2}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputCheckTest, ATimeFarPastTheLengthIsSeenWhileWriting) {
    const TRunSpan span{0, 0, 10, 0, 25, 0};
    EXPECT_FALSE(FarBeyondLength(10, span));
    EXPECT_FALSE(FarBeyondLength(45, span));  // a container that states too little
    EXPECT_TRUE(FarBeyondLength(51, span));
    EXPECT_FALSE(FarBeyondLength(1e6, TRunSpan{0, 0, -1, 0, 0, 0}));  // no length to judge by
}

struct ShortCase {
    const char* name;
    double end;
    double start, length;
    bool isShort;
};

class ShortStreamTest : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortStreamTest, IsToldOnlyWhenFarShorter) {
    const ShortCase& c = GetParam();
    TRunSpan span;
    span.Start = c.start;
    span.Length = c.length;
    EXPECT_EQ(!ShortStreamWhy(c.end, span, "sound").isEmpty(), c.isShort) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortStreamTest,
                         ::testing::Values(ShortCase{"Whole", 20, 0, 20, false},
                                           ShortCase{"LastSecondsMissing", 16, 0, 20, false},
                                           ShortCase{"AShortClip", 1, 0, 6, false},
                                           ShortCase{"Half", 10, 0, 20, false},
                                           ShortCase{"Tenth", 2, 0, 20, true},
                                           ShortCase{"TenthOfARange", 102, 100, 120, true},
                                           ShortCase{"UnknownLength", 2, 0, -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

#include <gtest/gtest.h>

#include <vector>

#include "SoundLine.h"

using ferrule::SoundLine;

namespace {

constexpr int kRate = 1000;  // a sample a millisecond, so times read as sample numbers

struct Block {
    double start;   // stamp, seconds
    int64_t count;  // samples
    // Where it goes.
    int64_t silence, skip, at;
};

struct LineCase {
    const char* name;
    double from;  // the line's start, -1 for none
    std::vector<Block> blocks;
};

// Blocks of 100 samples: 0.1 s each at this rate.
const LineCase kCases[] = {
    {"EndToEnd", -1, {{0.0, 100, 0, 0, 0}, {0.1, 100, 0, 0, 100}, {0.2, 100, 0, 0, 200}}},
    // Stamps that stray less than the tolerance leave the blocks end to end.
    {"JitterIsAbsorbed",
     -1,
     {{0.0, 100, 0, 0, 0},
      {0.130, 100, 0, 0, 100},
      {0.185, 100, 0, 0, 200},
      {0.3, 100, 0, 0, 300}}},
    {"AGapBecomesSilence",
     -1,
     {{0.0, 100, 0, 0, 0}, {0.160, 100, 60, 0, 160}, {0.26, 100, 0, 0, 260}}},
    {"AnOverlapIsCut", -1, {{0.0, 100, 0, 0, 0}, {0.050, 100, 0, 50, 100}, {0.15, 100, 0, 0, 150}}},
    {"ABlockBehindEverythingIsDropped",
     -1,
     {{0.0, 100, 0, 0, 0}, {0.1, 100, 0, 0, 100}, {0.0, 100, 0, 100, 200}, {0.2, 100, 0, 0, 200}}},
    // One wild stamp moves nothing; a jump the next block agrees with fills the gap then.
    {"AWildStampIsIgnored",
     -1,
     {{0.0, 100, 0, 0, 0}, {50.0, 100, 0, 0, 100}, {0.2, 100, 0, 0, 200}}},
    {"AnAgreedFarJumpIsFilled",
     -1,
     {{0.0, 100, 0, 0, 0}, {5.1, 100, 0, 0, 100}, {5.2, 100, 5000, 0, 5200}}},
    // Stamps that went back for good: the sound goes on where it was.
    {"AnAgreedJumpBackKeepsTheSound",
     -1,
     {{10.0, 100, 0, 0, 10000},
      {2.1, 100, 0, 0, 10100},
      {2.2, 100, 0, 0, 10200},
      {2.3, 100, 0, 0, 10300}}},
    // Before the first sample goes out, what lies before the start is cut exactly, and a later
    // first block begins the line where it is.
    {"TheStartCutsWhatLiesBefore",
     1.0,
     {{0.85, 100, 0, 100, 1000}, {0.95, 100, 0, 50, 1000}, {1.05, 100, 0, 0, 1050}}},
    {"AFirstBlockAfterTheStartBeginsTheLine",
     1.0,
     {{1.02, 100, 0, 0, 1020}, {1.12, 100, 0, 0, 1120}}},
};

class SoundLineTest : public ::testing::TestWithParam<LineCase> {};

}  // namespace

TEST_P(SoundLineTest, PlacesEachBlock) {
    const LineCase& c = GetParam();
    SoundLine line;
    line.Reset(kRate, c.from);
    for (size_t i = 0; i < c.blocks.size(); ++i) {
        const Block& b = c.blocks[i];
        const SoundLine::Placement p = line.Place(b.start, b.count);
        EXPECT_EQ(p.silence, b.silence) << "block " << i;
        EXPECT_EQ(p.skip, b.skip) << "block " << i;
        EXPECT_EQ(p.count, b.count - b.skip) << "block " << i;
        EXPECT_EQ(p.at, b.at) << "block " << i;
        // What goes out always ends where the line goes on.
        if (p.count > 0) {
            EXPECT_EQ(line.End(), p.at + p.count) << "block " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundLineTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

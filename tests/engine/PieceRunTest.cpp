// One decoder run handed from output to output at segment boundaries: each piece must get exactly
// the pictures and samples of its own time, whichever stream comes first.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/PieceRun.h"

using namespace reelcast;

namespace {

constexpr int kRate = 1000;  // one sample a millisecond, mono: sample n holds the value n

struct PictureFree {
    void operator()(Picture* p) const { quillon_free_picture(p); }
};

// Feeds a run and records what each piece received.
struct Harness {
    struct Piece {
        std::vector<int> pictures;  // the number each picture carries
        std::vector<int> samples;   // sample values in the order they came
        double firstTime = -1;
    };
    std::vector<Piece> pieces{1};
    std::vector<double> switches;
    bool refuseSwitch = false;
    TPieceRun run;

    explicit Harness(int64_t heldLimit = TPieceRun::kHeldBytes)
        : run(
              [this](double start, double, Picture* p) {
                  Note(start);
                  pieces.back().pictures.push_back(p->data[0]);
                  return true;
              },
              [this](double start, double, uint8_t* data, int length) {
                  Note(start);
                  for (int i = 0; i < length / 2; ++i) {
                      int16_t v;
                      std::memcpy(&v, data + 2 * i, 2);
                      pieces.back().samples.push_back(v);
                  }
                  return true;
              },
              [this](double boundary) {
                  switches.push_back(boundary);
                  pieces.emplace_back();
                  return !refuseSwitch;
              },
              heldLimit) {}

    void Note(double start) {
        if (pieces.back().firstTime < 0)
            pieces.back().firstTime = start;
    }
    void Start(std::vector<double> boundaries,
               TPieceRun::TOutputs outputs = TPieceRun::TOutputs::Separate, bool audio = true) {
        run.Start(std::move(boundaries), outputs, true, audio, kRate, 1);
    }
    // Picture number n, 40 ms long, at n * 40 ms.
    bool Video(int n) {
        std::unique_ptr<Picture, PictureFree> p(quillon_create_picture(16, 16, PixelFormatIYUV));
        p->data[0] = static_cast<uint8_t>(n);
        return run.Picture(n * 0.04, (n + 1) * 0.04, p.get());
    }
    // Samples [from, to) in milliseconds.
    bool Audio(int from, int to) {
        std::vector<int16_t> pcm;
        for (int v = from; v < to; ++v)
            pcm.push_back(static_cast<int16_t>(v));
        return run.Sound(from / 1000.0, to / 1000.0, reinterpret_cast<uint8_t*>(pcm.data()),
                         static_cast<int>(pcm.size() * 2));
    }
};

std::vector<int> Range(int from, int to) {
    std::vector<int> r;
    for (int v = from; v < to; ++v)
        r.push_back(v);
    return r;
}

}  // namespace

// Pictures and sound reach a boundary in either order, in blocks that span it or not.
struct OrderCase {
    const char* name;
    std::vector<std::pair<char, int>> steps;  // 'v' picture n, 'a' sound from the last to n ms
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class PieceRunOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PieceRunOrderTest, EachPieceGetsItsOwnTime) {
    Harness h;
    h.Start({1.0});
    int soundAt = 0;
    for (auto [kind, n] : GetParam().steps) {
        ASSERT_TRUE(kind == 'v' ? h.Video(n) : h.Audio(soundAt, n));
        if (kind == 'a')
            soundAt = n;
    }
    ASSERT_TRUE(h.run.Finish());
    ASSERT_EQ(h.pieces.size(), 2u);
    EXPECT_EQ(h.switches, std::vector<double>{1.0});
    EXPECT_EQ(h.pieces[0].pictures, Range(0, 25));
    EXPECT_EQ(h.pieces[1].pictures, Range(25, 50));
    EXPECT_EQ(h.pieces[0].samples, Range(0, 1000));
    EXPECT_EQ(h.pieces[1].samples, Range(1000, 2000));
    EXPECT_NEAR(h.pieces[1].firstTime, 1.0, 1e-9);
}

namespace {

std::vector<std::pair<char, int>> Pictures(int from, int to) {
    std::vector<std::pair<char, int>> s;
    for (int n = from; n < to; ++n)
        s.emplace_back('v', n);
    return s;
}

std::vector<std::pair<char, int>> Join(std::initializer_list<std::vector<std::pair<char, int>>> l) {
    std::vector<std::pair<char, int>> s;
    for (const auto& part : l)
        s.insert(s.end(), part.begin(), part.end());
    return s;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Orders, PieceRunOrderTest,
    ::testing::Values(
        OrderCase{"PicturesFirst",
                  Join({Pictures(0, 40), {{'a', 1200}, {'a', 2000}}, Pictures(40, 50)})},
        OrderCase{"SoundFirst", Join({{{'a', 2000}}, Pictures(0, 50)})},
        OrderCase{"SoundEndsAtTheBoundary",
                  Join({Pictures(0, 30), {{'a', 1000}, {'a', 2000}}, Pictures(30, 50)})},
        OrderCase{"Interleaved", Join({Pictures(0, 10),
                                       {{'a', 400}},
                                       Pictures(10, 20),
                                       {{'a', 900}},
                                       Pictures(20, 30),
                                       {{'a', 1300}},
                                       Pictures(30, 50),
                                       {{'a', 2000}}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PieceRunTest, AStreamThatEndsEarlyHoldsTheOtherUntilTheEnd) {
    Harness h;
    h.Start({1.0, 1.4});
    ASSERT_TRUE(h.Audio(0, 500));
    for (int n = 0; n < 50; ++n)
        ASSERT_TRUE(h.Video(n));
    EXPECT_EQ(h.pieces.size(), 1u);  // still waiting for sound that never comes
    ASSERT_TRUE(h.run.Finish());
    ASSERT_EQ(h.pieces.size(), 3u);
    EXPECT_EQ(h.pieces[0].pictures, Range(0, 25));
    EXPECT_EQ(h.pieces[1].pictures, Range(25, 35));
    EXPECT_EQ(h.pieces[2].pictures, Range(35, 50));
    EXPECT_EQ(h.pieces[0].samples, Range(0, 500));
}

TEST(PieceRunTest, FarLaggingStreamLosesOnlyWhatComesAfterItsPieceIsClosed) {
    Harness h(1500);  // bytes: 750 samples
    h.Start({1.0});
    // More sound than may be held comes past the boundary before any picture.
    ASSERT_TRUE(h.Audio(0, 500));
    ASSERT_TRUE(h.Audio(500, 2000));
    ASSERT_EQ(h.pieces.size(), 2u) << "more was held than allowed";
    for (int n = 0; n < 50; ++n)
        ASSERT_TRUE(h.Video(n));
    ASSERT_TRUE(h.run.Finish());
    EXPECT_EQ(h.pieces[0].samples, Range(0, 1000));
    EXPECT_TRUE(h.pieces[0].pictures.empty());
    EXPECT_EQ(h.pieces[1].pictures, Range(25, 50));  // the late ones of the first piece dropped
}

TEST(PieceRunTest, LateSoundIsCutAtThePieceStart) {
    Harness h(3 * 16 * 16 * 3 / 2);  // three of the pictures
    h.Start({1.0});
    for (int n = 0; n < 28; ++n)
        ASSERT_TRUE(h.Video(n));
    ASSERT_EQ(h.pieces.size(), 2u);
    EXPECT_EQ(h.pieces[1].pictures, Range(25, 28));
    ASSERT_TRUE(h.Audio(800, 1300));
    EXPECT_EQ(h.pieces[1].samples, Range(1000, 1300));
}

// A block stamped a fraction of a millisecond before the piece it follows on into was rounded
// there: none of it belongs to the piece before, none of it is cut.
TEST(PieceRunTest, SoundRoundedToJustBeforeThePieceIsKeptWhole) {
    Harness h;
    h.Start({1.0});
    for (int n = 0; n < 26; ++n)
        ASSERT_TRUE(h.Video(n));
    ASSERT_TRUE(h.Audio(0, 1000));
    const std::vector<int> values = Range(1000, 1100);
    std::vector<int16_t> pcm(values.begin(), values.end());
    ASSERT_TRUE(h.run.Sound(0.9993, 1.0993, reinterpret_cast<uint8_t*>(pcm.data()),
                            static_cast<int>(pcm.size() * 2)));
    ASSERT_EQ(h.pieces.size(), 2u);
    EXPECT_EQ(h.pieces[0].samples, Range(0, 1000));
    EXPECT_EQ(h.pieces[1].samples, Range(1000, 1100));
}

TEST(PieceRunTest, JoinedPiecesHoldNothingAndSwitchAtTheFirstStream) {
    Harness h;
    h.Start({1.0}, TPieceRun::TOutputs::Joined);
    for (int n = 0; n < 26; ++n)
        ASSERT_TRUE(h.Video(n));
    ASSERT_EQ(h.switches, std::vector<double>{1.0});
    EXPECT_EQ(h.pieces[0].pictures, Range(0, 25));
    EXPECT_EQ(h.pieces[1].pictures, Range(25, 26));
    ASSERT_TRUE(h.Audio(0, 1500));  // late and spanning: one output, so it goes on whole
    EXPECT_EQ(h.pieces[1].samples, Range(0, 1500));
}

TEST(PieceRunTest, AFailedSwitchStopsTheDelivery) {
    Harness h;
    h.refuseSwitch = true;
    h.Start({1.0}, TPieceRun::TOutputs::Separate, false);
    for (int n = 0; n < 25; ++n)
        ASSERT_TRUE(h.Video(n));
    EXPECT_FALSE(h.Video(25));
    h.run.Clear();
    EXPECT_FALSE(h.run.Active());
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "QuillonTestUtil.h"

using namespace reelcast::test;

namespace {

// Lets ProcessorPtr release the processor on every way out of a test, including the early return
// made by a failed ASSERT.
struct ProcessorFree {
    void operator()(FrameProcessor* f) const { quillon_free_frame_processor(f); }
};
using ProcessorPtr = std::unique_ptr<FrameProcessor, ProcessorFree>;

// Luma of white and black in limited-range video, where Y runs from 16 to 235 instead of 0 to 255.
constexpr int kWhite = 235, kBlack = 16;

// Writes the output as rows of '#' (white), '.' (black) and '?' (anything else) sampled on a
// coarse grid, so a failure shows where the picture landed.
std::string Map(const Picture& p, int step) {
    std::string map;
    // Starting half a step in samples the middle of each cell: step 20 on a 320x240 frame gives 12
    // rows of 16 characters.
    for (int y = step / 2; y < p.height; y += step) {
        for (int x = step / 2; x < p.width; x += step) {
            const int v = LumaAt(p, x, y);
            // Twelve levels of slack make '#' mean above 223 and '.' below 28. IsWhite and IsBlack
            // allow only 6, so a pixel can show as '#' here and still fail IsWhite.
            map += v > kWhite - 12 ? '#' : v < kBlack + 12 ? '.' : '?';
        }
        map += '\n';
    }
    return map;
}

bool IsBlack(const Picture& p, int x, int y) {
    return LumaAt(p, x, y) < kBlack + 6;
}
bool IsWhite(const Picture& p, int x, int y) {
    return LumaAt(p, x, y) > kWhite - 6;
}

}  // namespace

TEST(FrameProcessorTest, LetterboxKeepsTheAspectWithBlackBars) {
    ProcessorPtr f(quillon_create_frame_processor());
    // A 16:9 white picture into a 4:3 frame.
    ASSERT_EQ(
        f->ops->Configure(f.get(), 320, 240, 320, 180, PixelFormatIYUV, 1, 0, 0, 0, 0, 0, 0, 0, 0),
        0);
    PicturePtr in(quillon_create_picture(320, 180, PixelFormatIYUV));
    FillIyuv(*in, [](int, int) { return kWhite; });
    ASSERT_NE(f->ops->Process(f.get(), in.get()), 0);
    const Picture& out = *f->ops->Output(f.get());
    EXPECT_EQ(out.width, 320);
    EXPECT_EQ(out.height, 240);
    EXPECT_EQ(out.format, PixelFormatIYUV);
    EXPECT_EQ(f->ops->OutputWidth(f.get()), 320);
    EXPECT_EQ(f->ops->OutputHeight(f.get()), 240);
    // Picture rows 30..209, bars above and below.
    for (int x : {0, 160, 319}) {
        // The sampled rows stay a little away from the edges at 30 and 210, so blending at a
        // boundary does not fail the test.
        EXPECT_TRUE(IsBlack(out, x, 0) && IsBlack(out, x, 28)) << Map(out, 20);
        EXPECT_TRUE(IsWhite(out, x, 32) && IsWhite(out, x, 207)) << Map(out, 20);
        EXPECT_TRUE(IsBlack(out, x, 212) && IsBlack(out, x, 239)) << Map(out, 20);
    }
}

TEST(FrameProcessorTest, FullStretchesAndPadsStayBlack) {
    ProcessorPtr f(quillon_create_frame_processor());
    // Without keep-aspect the 16:9 picture fills the frame minus the pads.
    ASSERT_EQ(f->ops->Configure(f.get(), 320, 240, 320, 180, PixelFormatIYUV, 0, 0, 0, 0, 0, 40, 20,
                                10, 30),
              0);
    PicturePtr in(quillon_create_picture(320, 180, PixelFormatIYUV));
    FillIyuv(*in, [](int, int) { return kWhite; });
    ASSERT_NE(f->ops->Process(f.get(), in.get()), 0);
    const Picture& out = *f->ops->Output(f.get());
    // Configure's last four arguments are the left, right, top and bottom pads. They leave 320 -
    // 60 = 260 columns (40..299) and 240 - 40 = 200 rows (10..209), and each pair of checks
    // brackets one of those edges.
    EXPECT_TRUE(IsBlack(out, 38, 100)) << Map(out, 10);  // left pad 40
    EXPECT_TRUE(IsWhite(out, 42, 100)) << Map(out, 10);
    EXPECT_TRUE(IsWhite(out, 297, 100)) << Map(out, 10);
    EXPECT_TRUE(IsBlack(out, 301, 100)) << Map(out, 10);  // right pad 20
    EXPECT_TRUE(IsBlack(out, 160, 8)) << Map(out, 10);    // top pad 10
    EXPECT_TRUE(IsWhite(out, 160, 12)) << Map(out, 10);
    EXPECT_TRUE(IsWhite(out, 160, 208)) << Map(out, 10);
    EXPECT_TRUE(IsBlack(out, 160, 212)) << Map(out, 10);  // bottom pad 30
}

TEST(FrameProcessorTest, MarginsAreCroppedAway) {
    ProcessorPtr f(quillon_create_frame_processor());
    // A 4:3 white picture inside a black border; cropping the border leaves only white.
    ASSERT_EQ(f->ops->Configure(f.get(), 160, 120, 320, 240, PixelFormatIYUV, 1, 40, 40, 30, 30, 0,
                                0, 0, 0),
              0);
    PicturePtr in(quillon_create_picture(320, 240, PixelFormatIYUV));
    FillIyuv(*in, [](int x, int y) {
        return x < 40 || x >= 280 || y < 30 || y >= 210 ? kBlack : kWhite;
    });
    ASSERT_NE(f->ops->Process(f.get(), in.get()), 0);
    const Picture& out = *f->ops->Output(f.get());
    // Cropping leaves 240x180, which is still 4:3, so it fills 160x120 without bars even with
    // keep-aspect on. A single '.' or '?' means some border or bar remained.
    EXPECT_EQ(Map(out, 8).find_first_not_of("#\n"), std::string::npos) << Map(out, 8);
}

TEST(FrameProcessorTest, BottomUpRgbInputComesOutUpright) {
    ProcessorPtr f(quillon_create_frame_processor());
    ASSERT_EQ(
        f->ops->Configure(f.get(), 64, 48, 64, 48, PixelFormatRGB24, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    // The rows not painted below keep what quillon_create_picture put there, and the last check
    // needs that to be black.
    PicturePtr in(quillon_create_picture(64, 48, PixelFormatRGB24));
    // Memory rows 24..47 are the top half of the image: white there.
    for (int row = 24; row < 48; ++row)
        std::fill_n(in->data + static_cast<size_t>(row) * in->stride, 64 * 3, 255);
    ASSERT_NE(f->ops->Process(f.get(), in.get()), 0);
    const Picture& out = *f->ops->Output(f.get());
    // Output row r comes from memory row 47 - r: row 4 from the white row 43, row 44 from the
    // untouched row 3. Without the flip both checks fail.
    EXPECT_TRUE(IsWhite(out, 32, 4)) << Map(out, 8);
    EXPECT_TRUE(IsBlack(out, 32, 44)) << Map(out, 8);
}

TEST(FrameProcessorTest, RefusesImpossibleGeometry) {
    ProcessorPtr f(quillon_create_frame_processor());
    PicturePtr in(quillon_create_picture(64, 48, PixelFormatIYUV));
    EXPECT_EQ(f->ops->Process(f.get(), in.get()), 0);  // not configured
    EXPECT_EQ(f->ops->Output(f.get()), nullptr);
    // Columns follow Configure's arguments: output size, input size, format, keep-aspect, margins,
    // pads. In the wrap-round rows, 48 - 2 * INT32_MAX is -4294967246, which becomes a believable
    // height of 50 in 32 bits, so the sums need a wider type or an earlier range check.
    const int bad[][14] = {
        {0, 48, 64, 48, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0},     // no output
        {64, 48, 64, 48, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0},    // unknown format
        {64, 48, 64, 48, 5, 0, 40, 40, 0, 0, 0, 0, 0, 0},  // margins eat the input
        {64, 48, 64, 48, 5, 0, 0, 0, 0, 0, 0, 0, 30, 30},  // pads eat the output
        {64, 48, 64, 48, 5, 0, -2, 0, 0, 0, 0, 0, 0, 0},   // negative margin
        // Two huge margins whose 32-bit difference would wrap round to a small picture.
        {64, 48, 64, 48, 5, 0, 0, 0, INT32_MAX, INT32_MAX, 0, 0, 0, 0},
        {64, 48, 64, 48, 5, 0, INT32_MAX - 1, INT32_MAX, 0, 0, 0, 0, 0, 0},
        {64, 48, 64, 48, 5, 0, 0, 0, 0, 0, 0, 0, INT32_MAX, INT32_MAX},
    };
    // One processor takes all the bad rows and then a good Configure, so a refusal must leave it
    // usable.
    for (const auto& b : bad) {
        EXPECT_NE(f->ops->Configure(f.get(), b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8],
                                    b[9], b[10], b[11], b[12], b[13]),
                  0);
        EXPECT_EQ(f->ops->OutputWidth(f.get()), 0);
    }
    ASSERT_EQ(
        f->ops->Configure(f.get(), 32, 24, 64, 48, PixelFormatIYUV, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    PicturePtr other(quillon_create_picture(32, 48, PixelFormatIYUV));
    EXPECT_EQ(f->ops->Process(f.get(), other.get()), 0);  // not the configured input size
    // Refusing the 32x48 picture must not disturb the set-up: a 64x48 one still goes through.
    EXPECT_NE(f->ops->Process(f.get(), in.get()), 0);
}

// The two matrices put red's Y 18 levels apart and its U 12 apart, far beyond the tolerance of 3,
// so a missing or needless conversion shows. V is 240 in both, so that check only catches unwanted
// change.
TEST(FrameProcessorTest, PicturesMoveToTheOutputsColourMatrix) {
    // Pure red: Y 63, U 102, V 240 in BT.709; Y 81, U 90, V 240 in BT.601.
    struct MatrixCase {
        uint8_t input, output;
        int y, u, v;
    };
    const MatrixCase cases[] = {
        {1, 6, 81, 90, 240},   // BT.709 into BT.601
        {2, 6, 63, 102, 240},  // unspecified: left as it is
        {1, 1, 63, 102, 240},
    };
    for (const MatrixCase& c : cases) {
        ProcessorPtr f(quillon_create_frame_processor());
        // The fourth value is the matrix code. The others are the same on both sides, so only the
        // matrix can cause a change.
        const PictureLook in{0, 0, 1, c.input, 2, 2}, out{0, 0, 1, c.output, 2, 2};
        ASSERT_EQ(f->ops->SetLook(f.get(), &in, &out), 0);
        ASSERT_EQ(
            f->ops->Configure(f.get(), 64, 48, 64, 48, PixelFormatIYUV, 0, 0, 0, 0, 0, 0, 0, 0, 0),
            0);
        PicturePtr red(quillon_create_picture(64, 48, PixelFormatIYUV));
        // IYUV holds the Y plane, then U, then V, the last two at half width and height. With 48
        // rows, U starts at ys * 48 and V follows cs * 24 bytes later.
        const int ys = Stride4(64), cs = Stride4(32);
        std::fill_n(red->data, ys * 48, 63);
        std::fill_n(red->data + ys * 48, cs * 24, 102);
        std::fill_n(red->data + ys * 48 + cs * 24, cs * 24, 240);
        ASSERT_NE(f->ops->Process(f.get(), red.get()), 0);
        const Picture& o = *f->ops->Output(f.get());
        // Samples the middle of each plane, row 24 and column 32 in Y, row 12 and column 16 in U
        // and V, away from edge effects.
        EXPECT_NEAR(o.data[ys * 24 + 32], c.y, 3) << int(c.input) << "->" << int(c.output);
        EXPECT_NEAR(o.data[ys * 48 + cs * 12 + 16], c.u, 3)
            << int(c.input) << "->" << int(c.output);
        EXPECT_NEAR(o.data[ys * 48 + cs * 24 + cs * 12 + 16], c.v, 4)
            << int(c.input) << "->" << int(c.output);
    }
}

namespace {

// A white bar moving right over black, 8 pixels a field, in a picture woven from two fields:
// the top field shows it at 16 * n, the bottom field half a picture later.
constexpr int kBarWidth = 16;
int BarLeft(int picture, bool bottomField) {
    return 16 * picture + (bottomField ? 8 : 0);
}
bool OnBar(int picture, int x, int y) {
    const int left = BarLeft(picture, y % 2 == 1);
    return x >= left && x < left + kBarWidth;
}

// The woven picture in one of the processor's input formats, luma 235 on the bar, 16 elsewhere.
PicturePtr WovenPicture(int32_t format, int picture) {
    constexpr int kW = 160, kH = 64;
    PicturePtr p(quillon_create_picture(kW, kH, format));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool on = OnBar(picture, x, y);
            switch (format) {
                case PixelFormatYUY2: {
                    uint8_t* row = p->data + static_cast<size_t>(y) * p->stride;
                    row[2 * x] = on ? kWhite : kBlack;
                    row[2 * x + 1] = 128;
                    break;
                }
                case PixelFormatRGB32: {
                    uint8_t* px = p->data + static_cast<size_t>(kH - 1 - y) * p->stride + 4 * x;
                    std::fill_n(px, 3, on ? 255 : 0);
                    break;
                }
                default:
                    break;
            }
        }
    if (format == PixelFormatIYUV)
        FillIyuv(*p, [picture](int x, int y) { return OnBar(picture, x, y) ? kWhite : kBlack; });
    return p;
}

// The energy at the highest frequency rows can have, the teeth of two fields woven together:
// near 0 for a progressive picture.
double Combing(const Picture& p) {
    double sum = 0;
    for (int x = 0; x < p.width; ++x) {
        int alternating = 0;
        for (int y = 0; y < p.height; ++y)
            alternating += y % 2 ? -LumaAt(p, x, y) : LumaAt(p, x, y);
        sum += std::abs(alternating);
    }
    return sum / (static_cast<double>(p.width) * p.height);
}

}  // namespace

// Each picture comes out at once, woven from its top field: the bar where that field shows it,
// on every row, whatever the input's layout.
TEST(FrameProcessorTest, InterlacedPicturesComeOutProgressiveOneForOne) {
    for (const int32_t format : {PixelFormatIYUV, PixelFormatYUY2, PixelFormatRGB32}) {
        ProcessorPtr f(quillon_create_frame_processor());
        ASSERT_EQ(f->ops->SetDeinterlace(f.get(), FieldOrderTopFirst), 0);
        ASSERT_EQ(f->ops->Configure(f.get(), 160, 64, 160, 64, format, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                  0);
        for (int n = 0; n < 6; ++n) {
            PicturePtr in = WovenPicture(format, n);
            ASSERT_NE(f->ops->Process(f.get(), in.get()), 0) << format << " picture " << n;
            const Picture& out = *f->ops->Output(f.get());
            EXPECT_LT(Combing(out), 2) << format << " picture " << n << "\n" << Map(out, 4);
            const int left = BarLeft(n, false);
            for (const int y : {21, 31, 32, 41}) {
                EXPECT_TRUE(IsWhite(out, left + 4, y) || LumaAt(out, left + 4, y) > 200)
                    << format << " picture " << n << " row " << y << "\n"
                    << Map(out, 4);
                // Where only the bottom field had the bar.
                EXPECT_LT(LumaAt(out, left + kBarWidth + 4, y), 60)
                    << format << " picture " << n << " row " << y << "\n"
                    << Map(out, 4);
            }
        }
    }
}

TEST(FrameProcessorTest, WithoutInterlacedInputPicturesStayWoven) {
    for (const uint8_t order : {uint8_t{FieldOrderUnknown}, uint8_t{FieldOrderProgressive}}) {
        ProcessorPtr f(quillon_create_frame_processor());
        ASSERT_EQ(f->ops->SetDeinterlace(f.get(), order), 0);
        ASSERT_EQ(f->ops->Configure(f.get(), 160, 64, 160, 64, PixelFormatIYUV, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0),
                  0);
        PicturePtr in = WovenPicture(PixelFormatIYUV, 2);
        ASSERT_NE(f->ops->Process(f.get(), in.get()), 0);
        const Picture& out = *f->ops->Output(f.get());
        EXPECT_TRUE(std::equal(in->data, in->data + in->size, out.data)) << Map(out, 4);
    }
    ProcessorPtr f(quillon_create_frame_processor());
    EXPECT_NE(f->ops->SetDeinterlace(f.get(), 4), 0);
}

// A 10-bit picture made 8-bit keeps its level between two 8-bit steps on average, by spreading
// the picture over both, instead of rounding every pixel to one of them (which bands gradients).
TEST(FrameProcessorTest, TenBitPicturesAreDitheredToEightBits) {
    ProcessorPtr f(quillon_create_frame_processor());
    ASSERT_EQ(
        f->ops->Configure(f.get(), 64, 64, 64, 64, PixelFormatI010, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    PicturePtr in(quillon_create_picture(64, 64, PixelFormatI010));
    ASSERT_NE(in, nullptr);
    // Luma 514 of 1023: 128.5 in 8 bits. The chroma stays at its middle (the black fill's).
    for (int y = 0; y < 64; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(in->data + static_cast<ptrdiff_t>(y) * in->stride);
        std::fill_n(row, 64, uint16_t{514});
    }
    ASSERT_NE(f->ops->Process(f.get(), in.get()), 0);
    const Picture& out = *f->ops->Output(f.get());
    ASSERT_EQ(out.format, PixelFormatIYUV);
    int low = 0, high = 0, other = 0;
    double sum = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int v = LumaAt(out, x, y);
            sum += v;
            ++(v == 128 ? low : v == 129 ? high : other);
        }
    EXPECT_EQ(other, 0);
    EXPECT_GT(low, 64 * 64 / 4);
    EXPECT_GT(high, 64 * 64 / 4);
    EXPECT_NEAR(sum / (64 * 64), 128.5, 0.1);
}

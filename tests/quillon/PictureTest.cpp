/*
 * Exercises picture allocation, wrapping and copying, conversion between pixel formats, and audio
 * resampling. Converters and the resampler are handles: a create function returns one, its ops
 * table is called with the handle as first argument, and a matching free function ends it. Each
 * must be set up before it can produce output. Success is not signalled alike: Init and the
 * Convert calls return nonzero when they work, the resampler's Configure returns 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "QuillonTestUtil.h"

using namespace reelcast::test;

TEST(PictureTest, LayoutsAndBlackFill) {
    struct Case {
        int width, height, format, size, stride;
    };
    // Strides are rounded up to 4 bytes: 50 RGB24 pixels take 150 bytes, so 152. A 7x5 IYUV
    // picture has 6 luma rows of 8 bytes and two chroma planes of 3 rows of 4, 72 bytes in all;
    // I010 doubles that to 144 with two-byte samples. YUY2 keeps its odd height of 3, having no
    // separate chroma rows to round for.
    const Case cases[] = {
        {320, 240, PixelFormatIYUV, 320 * 240 + 2 * 160 * 120, 320},
        {320, 240, PixelFormatYV12, 320 * 240 + 2 * 160 * 120, 320},
        {50, 50, PixelFormatRGB24, 152 * 50, 152},
        {50, 50, PixelFormatRGB32, 200 * 50, 200},
        {50, 3, PixelFormatYUY2, 100 * 3, 100},
        {7, 5, PixelFormatIYUV, 8 * 6 + 2 * 4 * 3, 8},  // odd sizes round up
        {320, 240, PixelFormatI010, 640 * 240 + 2 * 320 * 120, 640},
        {7, 5, PixelFormatI010, 16 * 6 + 2 * 8 * 3, 16},
    };
    for (const Case& c : cases) {
        PicturePtr p(quillon_create_picture(c.width, c.height, c.format));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->size, c.size) << c.format;
        EXPECT_EQ(p->stride, c.stride) << c.format;
        EXPECT_EQ(p->width, c.width);
        EXPECT_EQ(p->format, c.format);
        EXPECT_EQ(p->owned, 1);
        if (c.format == PixelFormatIYUV) {
            // A new picture is already black: luma 16 at the start, neutral chroma 128 in the last
            // plane's final byte. The 10-bit values below are these times 4.
            EXPECT_EQ(p->data[0], 16);
            EXPECT_EQ(p->data[c.size - 1], 128);
        }
        if (c.format == PixelFormatI010) {  // 64 and 512, little-endian
            EXPECT_EQ(p->data[0] | p->data[1] << 8, 64);
            EXPECT_EQ(p->data[c.size - 2] | p->data[c.size - 1] << 8, 512);
        }
    }
    // Pins the struct's layout at build time: growing it past 32 bytes or putting a field ahead of
    // data stops compilation.
    static_assert(sizeof(Picture) <= 32);
    static_assert(offsetof(Picture, data) == 0);
    // Zero and negative sizes and unknown formats give null, and so does 100000 x 100000, whose
    // 10^10 luma bytes exceed what a 32-bit size can hold.
    for (auto [w, h, f] :
         {std::tuple{0, 10, 5}, {10, -1, 5}, {10, 10, 0}, {10, 10, 7}, {100000, 100000, 5}})
        EXPECT_EQ(quillon_create_picture(w, h, f), nullptr);
    quillon_free_picture(nullptr);
}

TEST(PictureTest, WrapDescribesACallersBufferAndCopyStaysInside) {
    std::vector<uint8_t> buffer(64 * 48 * 3 / 2, 77);
    Picture wrapped;
    // The wrapped picture points into the vector and is marked as not owned, so the vector must
    // outlive it and it is never passed to quillon_free_picture.
    quillon_wrap_picture(&wrapped, buffer.data(), PixelFormatIYUV, 64, 48);
    EXPECT_EQ(wrapped.data, buffer.data());
    EXPECT_EQ(wrapped.size, 64 * 48 * 3 / 2);
    EXPECT_EQ(wrapped.owned, 0);

    PicturePtr copy(quillon_create_picture(64, 48, PixelFormatIYUV));
    quillon_copy_picture(&wrapped, copy.get(), PixelFormatIYUV, 64, 48);
    EXPECT_EQ(copy->data[0], 77);
    EXPECT_EQ(copy->data[copy->size - 1], 77);

    // A caller asking for more than the target holds copies only what fits.
    PicturePtr small(quillon_create_picture(8, 8, PixelFormatIYUV));
    // The request covers 4608 bytes but the 8x8 target holds only 96. Its last byte turning from
    // the black fill's 128 to 77 shows that the copy reaches the very end of the target.
    quillon_copy_picture(&wrapped, small.get(), PixelFormatIYUV, 64, 48);
    EXPECT_EQ(small->data[small->size - 1], 77);
}

namespace {

struct ConverterFree {
    void operator()(PixelConverter* c) const { quillon_free_pixel_converter(c); }
};
using ConverterPtr = std::unique_ptr<PixelConverter, ConverterFree>;

// An IYUV picture whose top half is white and bottom half black.
PicturePtr TopWhite(int w, int h) {
    PicturePtr p(quillon_create_picture(w, h, PixelFormatIYUV));
    FillIyuv(*p, [h](int, int y) { return y < h / 2 ? 235 : 16; });
    return p;
}

}  // namespace

TEST(PixelConverterTest, RgbIsBottomUp) {
    const int w = 64, h = 48;
    PicturePtr source = TopWhite(w, h);
    for (int format : {PixelFormatRGB24, PixelFormatRGB32}) {
        ConverterPtr c(quillon_create_pixel_converter());
        ASSERT_NE(c->ops->Init(c.get(), w, h, PixelFormatIYUV, format), 0);
        PicturePtr rgb(quillon_create_picture(w, h, format));
        // Has to agree with the allocator's size, because callers allocate the target from one and
        // the converter fills it by the other.
        EXPECT_EQ(c->ops->OutputSize(c.get()), rgb->size);
        ASSERT_NE(c->ops->ConvertPicture(c.get(), source.get(), rgb.get()), 0);
        const uint8_t* firstRow = rgb->data;
        const uint8_t* lastRow = rgb->data + static_cast<size_t>(rgb->stride) * (h - 1);
        EXPECT_LT(firstRow[0], 10) << format;  // the bottom of the image: black
        EXPECT_GT(lastRow[0], 245) << format;  // the top: white
    }
}

TEST(PixelConverterTest, EveryFormatRoundTrips) {
    const int w = 64, h = 48;
    PicturePtr source(quillon_create_picture(w, h, PixelFormatIYUV));
    // Luma runs from 16 to 215, inside the video range, so the trip through RGB does not clip it.
    // The slope in both directions makes shifted or flipped rows add to the error.
    FillIyuv(*source, [](int x, int y) { return 16 + (x * 3 + y * 2) % 200; });
    for (int format : {PixelFormatYUY2, PixelFormatRGB24, PixelFormatRGB32, PixelFormatYV12}) {
        ConverterPtr there(quillon_create_pixel_converter()),
            back(quillon_create_pixel_converter());
        ASSERT_NE(there->ops->Init(there.get(), w, h, PixelFormatIYUV, format), 0);
        ASSERT_NE(back->ops->Init(back.get(), w, h, format, PixelFormatIYUV), 0);
        PicturePtr middle(quillon_create_picture(w, h, format));
        PicturePtr result(quillon_create_picture(w, h, PixelFormatIYUV));
        // One leg goes through raw buffers and the other through pictures, so both entry points
        // have to agree on the layout of the middle format.
        ASSERT_NE(there->ops->ConvertBuffer(there.get(), source->data, middle->data), 0);
        ASSERT_NE(back->ops->ConvertPicture(back.get(), middle.get(), result.get()), 0);
        double error = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                error += std::abs(LumaAt(*result, x, y) - LumaAt(*source, x, y));
        EXPECT_LT(error / (w * h), 3.0) << format;
    }
}

// Rows of any length: nothing is written outside the target, and every row of a picture whose
// rows are all alike comes out alike (a bottom-up row is not overwritten by the next one).
TEST(PixelConverterTest, StaysInsideRowsOfAnyLength) {
    constexpr size_t kGuard = 256;
    // Mixes widths whose RGB24 rows need padding with ones that don't: 250 pixels are 750 bytes in
    // a stride of 752, while 316 are exactly 948.
    for (int w : {316, 232, 364, 250, 66, 2, 320}) {
        const int h = 24;
        PicturePtr source(quillon_create_picture(w, h, PixelFormatIYUV));
        FillIyuv(*source, [](int x, int) { return 16 + (x * 7) % 220; });
        for (int format : {PixelFormatRGB32, PixelFormatRGB24, PixelFormatYUY2, PixelFormatYV12}) {
            SCOPED_TRACE(testing::Message() << w << " wide, format " << format);
            ConverterPtr c(quillon_create_pixel_converter());
            ASSERT_NE(c->ops->Init(c.get(), w, h, PixelFormatIYUV, format), 0);
            const auto size = static_cast<size_t>(c->ops->OutputSize(c.get()));
            // The target sits between two 256-byte guards of 0xAB; a changed guard byte means a
            // write before or after the picture.
            std::vector<uint8_t> buffer(size + 2 * kGuard, 0xAB);
            Picture target;
            quillon_wrap_picture(&target, buffer.data() + kGuard, format, w, h);
            ASSERT_NE(c->ops->ConvertPicture(c.get(), source.get(), &target), 0);
            for (size_t i = 0; i < kGuard; ++i) {
                ASSERT_EQ(buffer[i], 0xAB) << "before, at " << i;
                ASSERT_EQ(buffer[kGuard + size + i], 0xAB) << "after, at " << i;
            }
            // YV12 keeps its samples in separate planes, so the packed-pixel row comparison below
            // does not fit it.
            if (format == PixelFormatYV12)
                continue;
            const int pixelBytes = format == PixelFormatRGB32   ? 4
                                   : format == PixelFormatRGB24 ? 3
                                                                : 2;
            const size_t row = static_cast<size_t>(target.stride);
            // Leaves out the padding at the end of each row, whose content is not compared.
            const auto bytes = static_cast<size_t>(w) * pixelBytes;
            const uint8_t* middle = target.data + row * (h / 2);
            for (int y = 0; y < h; ++y)
                EXPECT_EQ(std::memcmp(target.data + row * y, middle, bytes), 0) << "row " << y;
        }
    }
}

TEST(PixelConverterTest, RefusesWhatItCannotDo) {
    ConverterPtr c(quillon_create_pixel_converter());
    EXPECT_EQ(c->ops->OutputSize(c.get()), 0);
    EXPECT_EQ(c->ops->ConvertBuffer(c.get(), nullptr, nullptr), 0);
    EXPECT_EQ(c->ops->Init(c.get(), 0, 10, PixelFormatIYUV, PixelFormatRGB24), 0);
    EXPECT_EQ(c->ops->Init(c.get(), 10, 10, 9, PixelFormatRGB24), 0);
    // The refused Init calls above must not spoil the converter: the same one still accepts a
    // valid setup.
    ASSERT_NE(c->ops->Init(c.get(), 16, 16, PixelFormatIYUV, PixelFormatRGB24), 0);
    PicturePtr wrongSize(quillon_create_picture(32, 16, PixelFormatIYUV));
    PicturePtr target(quillon_create_picture(16, 16, PixelFormatRGB24));
    EXPECT_EQ(c->ops->ConvertPicture(c.get(), wrongSize.get(), target.get()), 0);
}

TEST(AudioResamplerTest, ChangesRateAndChannels) {
    AudioResampler* r = quillon_create_audio_resampler();
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->ops->Configure(r, 0, 44100, 1, 22050), 0);
    // The arguments are input channels and rate, then output channels and rate.
    ASSERT_EQ(r->ops->Configure(r, 2, 44100, 1, 22050), 0);
    // One second of a 441 Hz stereo tone, fed in blocks of 1000 frames.
    std::vector<int16_t> tone(44100 * 2);
    for (size_t i = 0; i < tone.size() / 2; ++i)
        tone[2 * i] = tone[2 * i + 1] =
            static_cast<int16_t>(10000 * std::sin(2 * std::numbers::pi * 441 * i / 44100.0));
    long long bytes = 0;
    // Counts samples, not frames: 2000 samples are 1000 stereo frames, or 4000 bytes. The last
    // block is shorter, 200 samples.
    for (size_t at = 0; at < tone.size(); at += 2000) {
        const size_t n = std::min<size_t>(2000, tone.size() - at);
        bytes += r->ops->Resample(r, reinterpret_cast<uint8_t*>(tone.data() + at),
                                  static_cast<int32_t>(n * 2));
        ASSERT_NE(r->ops->OutputBuffer(r), nullptr);
    }
    // The resampler holds back some samples between calls, so the total is complete only after
    // this. One second of mono at 22050 Hz is 44100 bytes, hence the division by 2 to count
    // samples.
    bytes += r->ops->Resample(r, nullptr, 0);  // drains
    EXPECT_NEAR(bytes / 2.0, 22050, 30);
    quillon_free_audio_resampler(r);
}

/*
 * Works out, from a pixel format and a size alone, where each plane of a contiguous picture buffer
 * begins, how long its rows are and how many bytes the whole takes. LayoutOf does the arithmetic;
 * PlanesOf and FillBlack ask it again with their own arguments, so these must be the ones the
 * buffer was sized with. A size of 0 marks a refused format or size, and both return early on it.
 * Nothing is allocated or kept between calls.
 */
#include "Layout.h"

#include <cstring>
#include <limits>
#include <utility>

namespace quillon {

namespace {
// Adds 3 and clears the two low bits: 5 becomes 8, and 8 stays 8.
constexpr int RoundUp4(int v) {
    return (v + 3) & ~3;
}
}  // namespace

Layout LayoutOf(int32_t format, int32_t width, int32_t height) {
    Layout l;
    // Sizes far beyond any real frame would overflow the byte counts.
    if (width < 1 || height < 1 || width > 32768 || height > 32768)
        return l;
    auto packed = [&](int bytesPerPixel) {
        l.planes = 1;
        l.stride[0] = RoundUp4(width * bytesPerPixel);
        l.rows[0] = height;
    };
    switch (format) {
        case PixelFormatYUY2:
            packed(2);
            break;
        case PixelFormatRGB24:
            packed(3);
            break;
        case PixelFormatRGB32:
            packed(4);
            break;
        case PixelFormatYV12:
        case PixelFormatIYUV:
            l.planes = 3;
            l.stride[0] = RoundUp4(width);
            l.rows[0] = height;
            // Halving rounds up first, so an odd last column keeps its chroma sample: width 5
            // gives 3 samples and a stride of 4.
            l.stride[1] = l.stride[2] = RoundUp4((width + 1) / 2);
            l.rows[1] = l.rows[2] = (height + 1) / 2;
            break;
        case PixelFormatI010:
            l.planes = 3;
            l.stride[0] = RoundUp4(width * 2);
            l.rows[0] = height;
            l.stride[1] = l.stride[2] = RoundUp4((width + 1) / 2 * 2);
            l.rows[1] = l.rows[2] = (height + 1) / 2;
            break;
        default:
            return l;
    }
    // 64 bits, because 32768 x 32768 in RGB32 passes the size check above and takes 4 GiB, more
    // than an int holds.
    std::int64_t total = 0;
    // A 5 x 5 IYUV picture has luma of 8 bytes by 6 rows and chroma of 4 by 3, so the offsets are
    // 0, 48 and 60 and the size is 72.
    for (int i = 0; i < l.planes; ++i) {
        l.offset[i] = static_cast<int>(total);
        // A 4:2:0 luma plane takes an even number of rows, as GStreamer lays it out.
        const int rows = (i == 0 && l.planes == 3) ? (height + 1) & ~1 : l.rows[i];
        total += static_cast<std::int64_t>(l.stride[i]) * rows;
    }
    // The whole layout is dropped, as its offsets were cut to int before the sum was checked.
    if (total > std::numeric_limits<int>::max())
        return Layout{};
    l.size = static_cast<int>(total);
    return l;
}

AVPixelFormat AvFormatOf(int32_t format) {
    switch (format) {
        case PixelFormatYUY2:
            return AV_PIX_FMT_YUYV422;
        case PixelFormatRGB24:
            return AV_PIX_FMT_BGR24;
        case PixelFormatRGB32:
            return AV_PIX_FMT_BGR0;
        // Both share one format here; their difference in plane order is settled by the swap in
        // PlanesOf.
        case PixelFormatYV12:
        case PixelFormatIYUV:
            return AV_PIX_FMT_YUV420P;
        case PixelFormatI010:
            return AV_PIX_FMT_YUV420P10LE;
        default:
            return AV_PIX_FMT_NONE;
    }
}

void PlanesOf(uint8_t* base, int32_t format, int32_t width, int32_t height, uint8_t* data[4],
              int linesize[4]) {
    const Layout l = LayoutOf(format, width, height);
    // Cleared before the early return, so a refused layout leaves null planes, as do the entries a
    // format does not use.
    for (int i = 0; i < 4; ++i) {
        data[i] = nullptr;
        linesize[i] = 0;
    }
    if (!l.size || !base)
        return;
    for (int i = 0; i < l.planes; ++i) {
        data[i] = base + l.offset[i];
        linesize[i] = l.stride[i];
    }
    if (format == PixelFormatRGB24 || format == PixelFormatRGB32) {
        // With 3 rows of 16 bytes the top row starts at byte 32 and each next one lies 16 bytes
        // lower.
        data[0] = base + static_cast<std::ptrdiff_t>(l.stride[0]) * (height - 1);
        linesize[0] = -l.stride[0];
    } else if (format == PixelFormatYV12) {
        std::swap(data[1], data[2]);
    }
}

void FillBlack(uint8_t* base, int32_t format, int32_t width, int32_t height) {
    const Layout l = LayoutOf(format, width, height);
    if (!l.size || !base)
        return;
    switch (format) {
        case PixelFormatYUY2:
            for (int y = 0; y < l.rows[0]; ++y) {
                uint8_t* row = base + static_cast<std::ptrdiff_t>(l.stride[0]) * y;
                for (int x = 0; x + 1 < l.stride[0]; x += 2) {
                    row[x] = 16;
                    row[x + 1] = 128;
                }
            }
            break;
        case PixelFormatYV12:
        case PixelFormatIYUV:
            // Everything before the second plane is luma, the extra row of an odd height included;
            // the rest is chroma, where 128 suits U and V in either order.
            std::memset(base, 16, static_cast<size_t>(l.offset[1]));
            std::memset(base + l.offset[1], 128, static_cast<size_t>(l.size - l.offset[1]));
            break;
        case PixelFormatI010:
            // Black and no colour at 10 bits: 64 and 512.
            for (int i = 0; i + 1 < l.size; i += 2) {
                const int value = i < l.offset[1] ? 64 : 512;
                // Low byte first, as the format is little-endian: 512 is stored as 0 and 2.
                base[i] = static_cast<uint8_t>(value & 0xff);
                base[i + 1] = static_cast<uint8_t>(value >> 8);
            }
            break;
        default:
            std::memset(base, 0, static_cast<size_t>(l.size));
            break;
    }
}

}  // namespace quillon

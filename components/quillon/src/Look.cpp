/*
 * Reads how a picture is meant to be seen and carries out the matching conversions. TurnsOf
 * reduces a display matrix to a count from 0 to 3, which TurnPlane accepts to rearrange the
 * samples of one plane. IsFullRange yields the kind of flag SetColourConversion takes for each
 * side of a scaler that already exists. No state is kept between calls.
 */
#include "Look.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

namespace quillon {

int TurnsOf(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    // The matrix turns counter-clockwise; pictures are turned back to be seen upright.
    const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    // FFmpeg returns NaN for a matrix it cannot take an angle from; that counts as no turn.
    if (!std::isfinite(angle))
        return 0;
    const double quarters = angle / 90.0;
    const double nearest = std::round(quarters);
    // The tolerance is 0.02 of a quarter, or 1.8 degrees: 91 degrees passes as one turn, 92 gives
    // 0.
    if (std::abs(quarters - nearest) > 0.02)
        return 0;
    // The remainder keeps the sign of a negative count, so 4 is added and reduced again: -1
    // becomes 3, and 2 stays 2.
    return ((static_cast<int>(nearest) % 4) + 4) % 4;
}

// The YUVJ formats mean full range by themselves, even when the range is left unspecified.
bool IsFullRange(AVPixelFormat format, AVColorRange range) {
    if (range == AVCOL_RANGE_JPEG)
        return true;
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P:
            return true;
        default:
            return false;
    }
}

void SetColourConversion(SwsContext* sws, int inMatrix, bool inFull, int outMatrix, bool outFull) {
    if (!sws)
        return;
    auto known = [](int m) {
        return m != AVCOL_SPC_UNSPECIFIED && m != AVCOL_SPC_RESERVED && m != AVCOL_SPC_RGB &&
               m > 0 && m < AVCOL_SPC_NB;
    };
    // One unknown matrix replaces both, so no colour shift is made from a guess. This must come
    // before the comparison below, which then depends on the ranges alone.
    if (!known(inMatrix) || !known(outMatrix))
        inMatrix = outMatrix = SWS_CS_DEFAULT;
    if (inMatrix == outMatrix && inFull == outFull)
        return;  // the scaler's own tables already do it
    // The last three values are brightness, contrast and saturation; 1 << 16 is 1.0 in 16.16 fixed
    // point, so all three stay neutral.
    sws_setColorspaceDetails(sws, sws_getCoefficients(inMatrix), inFull ? 1 : 0,
                             sws_getCoefficients(outMatrix), outFull ? 1 : 0, 0, 1 << 16, 1 << 16);
}

namespace {

// Source and target must not overlap, since samples are written while others are still to be read.
template <typename Sample>
void TurnSamples(const uint8_t* srcBytes, int srcStride, int width, int height, uint8_t* dstBytes,
                 int dstStride, int turns) {
    // Strides in samples; the rows of every plane here hold whole samples.
    const auto* src = reinterpret_cast<const Sample*>(srcBytes);
    auto* dst = reinterpret_cast<Sample*>(dstBytes);
    srcStride /= static_cast<int>(sizeof(Sample));
    dstStride /= static_cast<int>(sizeof(Sample));
    // The mask brings any count into 0 to 3: 4 is no turn and -1 is 3.
    switch (turns & 3) {
        case 1:  // (x, y) goes to (height - 1 - y, x)
            // Each source row fills one target column, the first row the rightmost. In a plane 3
            // wide and 2 high, (0, 0) goes to (1, 0) and (2, 1) to (0, 2).
            for (int y = 0; y < height; ++y) {
                const Sample* row = src + static_cast<ptrdiff_t>(y) * srcStride;
                Sample* column = dst + (height - 1 - y);
                for (int x = 0; x < width; ++x)
                    column[static_cast<ptrdiff_t>(x) * dstStride] = row[x];
            }
            break;
        case 2:
            for (int y = 0; y < height; ++y) {
                const Sample* row = src + static_cast<ptrdiff_t>(y) * srcStride;
                Sample* out = dst + static_cast<ptrdiff_t>(height - 1 - y) * dstStride;
                for (int x = 0; x < width; ++x)
                    out[width - 1 - x] = row[x];
            }
            break;
        case 3:  // (x, y) goes to (y, width - 1 - x)
            // Rows fill columns from the left, each from the bottom up: with width 3, (0, 0) goes
            // to (0, 2).
            for (int y = 0; y < height; ++y) {
                const Sample* row = src + static_cast<ptrdiff_t>(y) * srcStride;
                Sample* column = dst + y;
                for (int x = 0; x < width; ++x)
                    column[static_cast<ptrdiff_t>(width - 1 - x) * dstStride] = row[x];
            }
            break;
        default:
            // Copied row by row because the strides may differ; padding in the target is left
            // untouched.
            for (int y = 0; y < height; ++y)
                std::copy_n(src + static_cast<ptrdiff_t>(y) * srcStride, width,
                            dst + static_cast<ptrdiff_t>(y) * dstStride);
            break;
    }
}

}  // namespace

// Width and height count samples of this plane, so a subsampled chroma plane needs its own size,
// while strides are in bytes. Any sampleBytes other than 2 is handled as 1.
void TurnPlane(const uint8_t* src, int srcStride, int width, int height, uint8_t* dst,
               int dstStride, int turns, int sampleBytes) {
    if (sampleBytes == 2)
        TurnSamples<uint16_t>(src, srcStride, width, height, dst, dstStride, turns);
    else
        TurnSamples<uint8_t>(src, srcStride, width, height, dst, dstStride, turns);
}

double AspectOf(const PictureLook* look) {
    if (!look || look->aspect_num <= 0 || look->aspect_den <= 0)
        return 1.0;
    // The cast keeps the fraction: 4 over 3 gives 1.333, where integers would give 1.
    return static_cast<double>(look->aspect_num) / look->aspect_den;
}

}  // namespace quillon

// FrameProcessor: deinterlace, crop, scale into the frame minus its pads (keeping the aspect when
// asked), black borders, IYUV (or I010) out. Deeper pictures made 8-bit are dithered.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "Av.h"
#include "Deinterlacer.h"
#include "FrameProcessor.h"
#include "Layout.h"
#include "Look.h"

namespace quillon {
namespace {

struct Processor : FrameProcessor {
    SwsPtr sws;
    Picture* output = nullptr;
    Picture* scaled = nullptr;  // the picture part, when it does not fill the whole frame
    int32_t inWidth = 0, inHeight = 0, inFormat = 0;
    int32_t cropX = 0, cropY = 0, cropW = 0, cropH = 0;  // used part of the input
    int32_t destX = 0, destY = 0, destW = 0, destH = 0;  // where it lands in the output
    PictureLook inLook{}, outLook{};                     // square and as is until set
    uint8_t fieldOrder = FieldOrderUnknown;
    int32_t outFormat = PixelFormatIYUV;
    std::unique_ptr<Deinterlacer> deinterlacer;  // while the input's pictures are interlaced

    ~Processor() {
        quillon_free_picture(output);
        quillon_free_picture(scaled);
    }
};

Processor* Self(FrameProcessor* p) {
    return static_cast<Processor*>(p);
}

void Reset(FrameProcessor* p) {
    Processor* f = Self(p);
    f->sws.reset();
    f->deinterlacer.reset();
    quillon_free_picture(f->output);
    quillon_free_picture(f->scaled);
    f->output = f->scaled = nullptr;
}

uint8_t Configure(FrameProcessor* p, int32_t outW, int32_t outH, int32_t inW, int32_t inH,
                  int32_t inFormat, uint8_t keepAspect, int32_t ml, int32_t mr, int32_t mt,
                  int32_t mb, int32_t pl, int32_t pr, int32_t pt, int32_t pb) {
    Processor* f = Self(p);
    Reset(p);
    if (!LayoutOf(inFormat, inW, inH).size || !LayoutOf(f->outFormat, outW, outH).size)
        return 1;
    if (std::min({ml, mr, mt, mb, pl, pr, pt, pb}) < 0)
        return 2;
    // Chroma is subsampled: the crop starts on an even pixel. Margins are checked in 64 bits:
    // two huge ones must not wrap around into a small picture.
    const int32_t cropX = ml & ~1, cropY = mt & ~1;
    const int64_t cropW64 = int64_t{inW} - cropX - mr, cropH64 = int64_t{inH} - cropY - mb;
    const int32_t areaX = pl & ~1, areaY = pt & ~1;
    const int64_t areaW64 = int64_t{outW} - areaX - pr, areaH64 = int64_t{outH} - areaY - pb;
    if (cropW64 < 2 || cropH64 < 2 || areaW64 < 2 || areaH64 < 2)
        return 3;
    const auto cropW = static_cast<int32_t>(cropW64), cropH = static_cast<int32_t>(cropH64);
    const auto areaW = static_cast<int32_t>(areaW64), areaH = static_cast<int32_t>(areaH64);

    int32_t w = areaW, h = areaH;
    if (keepAspect) {
        // The largest picture of the crop's shape, as it is seen, that fits the area: one input
        // sample shows `relative` output samples wide.
        const double relative = AspectOf(&f->inLook) / AspectOf(&f->outLook);
        const double shownWidth = cropW * relative;
        if (shownWidth * areaH > static_cast<double>(cropH) * areaW)
            h = static_cast<int32_t>(areaW * cropH / shownWidth);
        else
            w = static_cast<int32_t>(areaH * shownWidth / cropH);
        w = std::clamp(w & ~1, 2, std::max(2, areaW & ~1));
        h = std::clamp(h & ~1, 2, std::max(2, areaH & ~1));
    }
    // Fields are woven back together before anything is cropped or scaled across them. Pictures
    // too small to hold two fields' worth of rows are left as they are.
    AVPixelFormat scaledFrom = AvFormatOf(inFormat);
    if ((f->fieldOrder == FieldOrderTopFirst || f->fieldOrder == FieldOrderBottomFirst) &&
        inW >= 4 && inH >= 4) {
        f->deinterlacer.reset(new (std::nothrow) Deinterlacer);
        if (!f->deinterlacer || !f->deinterlacer->Configure(inW, inH, scaledFrom,
                                                            f->fieldOrder == FieldOrderTopFirst)) {
            Reset(p);
            return 4;
        }
        scaledFrom = f->deinterlacer->Format();
    }
    // Fewer bits out than in: the steps between levels are spread by error diffusion, so that
    // smooth gradients do not band.
    f->sws.reset(sws_getContext(cropW, cropH, scaledFrom, w, h, AvFormatOf(f->outFormat),
                                SWS_BICUBIC | SWS_ERROR_DIFFUSION, nullptr, nullptr, nullptr));
    SetColourConversion(f->sws.get(), f->inLook.matrix, false, f->outLook.matrix, false);
    f->output = quillon_create_picture(outW, outH, f->outFormat);  // black
    // The scaler may write past the end of its rows, so a picture that leaves borders is scaled
    // aside and copied in.
    const bool fills = w == outW && h == outH;
    if (!fills)
        f->scaled = quillon_create_picture(w, h, f->outFormat);
    if (!f->sws || !f->output || (!fills && !f->scaled)) {
        Reset(p);
        return 4;
    }
    f->inWidth = inW;
    f->inHeight = inH;
    f->inFormat = inFormat;
    f->cropX = cropX;
    f->cropY = cropY;
    f->cropW = cropW;
    f->cropH = cropH;
    f->destX = (areaX + (areaW - w) / 2) & ~1;
    f->destY = (areaY + (areaH - h) / 2) & ~1;
    f->destW = w;
    f->destH = h;
    return 0;
}

uint8_t SetDeinterlace(FrameProcessor* p, uint8_t fieldOrder) {
    if (fieldOrder > FieldOrderBottomFirst)
        return 1;
    Self(p)->fieldOrder = fieldOrder;
    return 0;
}

uint8_t SetLook(FrameProcessor* p, const PictureLook* input, const PictureLook* output) {
    Processor* f = Self(p);
    f->inLook = input ? *input : PictureLook{};
    f->outLook = output ? *output : PictureLook{};
    return 0;
}

Picture* Output(FrameProcessor* p) {
    return Self(p)->output;
}
int32_t OutputWidth(FrameProcessor* p) {
    return Self(p)->output ? Self(p)->output->width : 0;
}
int32_t OutputHeight(FrameProcessor* p) {
    return Self(p)->output ? Self(p)->output->height : 0;
}

// Crops and scales input into dst, the picture part of the output.
bool Scale(Processor* f, const Picture* input, uint8_t* const dst[4], const int dstStride[4]) {
    if (!f->sws || !input || !input->data || input->format != f->inFormat ||
        input->width != f->inWidth || input->height != f->inHeight)
        return false;
    uint8_t* src[4];
    int srcStride[4];
    PlanesOf(input->data, f->inFormat, f->inWidth, f->inHeight, src, srcStride);
    // Move every plane to the crop's corner; bottom-up planes walk backwards.
    const std::ptrdiff_t y = f->cropY, x = f->cropX;
    if (f->deinterlacer) {
        const AVFrame* woven = f->deinterlacer->Process(src, srcStride);
        if (!woven)
            return false;
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(f->deinterlacer->Format());
        for (int i = 0; i < 4; ++i) {
            const int down = i == 1 || i == 2 ? desc->log2_chroma_h : 0;
            const int across = i == 1 || i == 2 ? desc->log2_chroma_w : 0;
            srcStride[i] = woven->linesize[i];
            const std::ptrdiff_t step = desc->comp[0].step;  // bytes of one sample
            src[i] = woven->data[i]
                         ? woven->data[i] + (y >> down) * srcStride[i] + (x >> across) * step
                         : nullptr;
        }
        return sws_scale(f->sws.get(), src, srcStride, 0, f->cropH, dst, dstStride) > 0;
    }
    switch (f->inFormat) {
        case PixelFormatYUY2:
            src[0] += y * srcStride[0] + x * 2;
            break;
        case PixelFormatRGB24:
            src[0] += y * srcStride[0] + x * 3;
            break;
        case PixelFormatRGB32:
            src[0] += y * srcStride[0] + x * 4;
            break;
        default: {
            const std::ptrdiff_t bytes = f->inFormat == PixelFormatI010 ? 2 : 1;
            src[0] += y * srcStride[0] + x * bytes;
            for (int i = 1; i < 3; ++i)
                src[i] += y / 2 * srcStride[i] + x / 2 * bytes;
            break;
        }
    }
    return sws_scale(f->sws.get(), src, srcStride, 0, f->cropH, dst, dstStride) > 0;
}

int32_t Process(FrameProcessor* p, const Picture* input) {
    Processor* f = Self(p);
    if (!f->output)
        return 0;
    Picture* target = f->scaled ? f->scaled : f->output;
    uint8_t* dst[4];
    int dstStride[4];
    PlanesOf(target->data, f->outFormat, target->width, target->height, dst, dstStride);
    if (!Scale(f, input, dst, dstStride))
        return 0;
    if (f->scaled) {
        uint8_t* out[4];
        int outStride[4];
        Picture* o = f->output;
        PlanesOf(o->data, f->outFormat, o->width, o->height, out, outStride);
        const int bytes = f->outFormat == PixelFormatI010 ? 2 : 1;
        av_image_copy_plane(out[0] + f->destY * outStride[0] + f->destX * bytes, outStride[0],
                            dst[0], dstStride[0], f->destW * bytes, f->destH);
        for (int i = 1; i < 3; ++i)
            av_image_copy_plane(out[i] + f->destY / 2 * outStride[i] + f->destX / 2 * bytes,
                                outStride[i], dst[i], dstStride[i], (f->destW + 1) / 2 * bytes,
                                (f->destH + 1) / 2);
    }
    return 1;
}

constexpr FrameProcessorOps kOps = {Configure,    Reset,   Output,  OutputWidth,
                                    OutputHeight, Process, SetLook, SetDeinterlace};

}  // namespace

bool SetOutputFormat(FrameProcessor* p, int32_t format) {
    if (format != PixelFormatIYUV && format != PixelFormatI010)
        return false;
    Self(p)->outFormat = format;
    return true;
}

bool FillsFrame(FrameProcessor* p) {
    const Processor* f = Self(p);
    return f->output && !f->scaled;
}

namespace {

// Whether what the scaler writes past the end of the picture's last row in each plane lands in
// that plane's own borders, which are painted after it: below the picture, or to its right.
bool OverrunStaysInBorders(const Processor* f, const int strides[3]) {
    constexpr int kOverrun = 64;
    if (f->destY + f->destH + 2 <= f->output->height)
        return true;
    for (int i = 0; i < 3; ++i) {
        const int shift = i == 0 ? 0 : 1;
        if (strides[i] - ((f->destX >> shift) + ((f->destW + shift) >> shift)) < kOverrun)
            return false;
    }
    return true;
}

// Paints what lies around the picture black, as the processor's own output is.
void PaintBorders(const Processor* f, uint8_t* const planes[3], const int strides[3]) {
    for (int i = 0; i < 3; ++i) {
        const int shift = i == 0 ? 0 : 1;
        const uint8_t black = i == 0 ? 16 : 128;
        const int width = (f->output->width + shift) >> shift;
        const int height = (f->output->height + shift) >> shift;
        const int x = f->destX >> shift, y = f->destY >> shift;
        const int w = (f->destW + shift) >> shift, h = (f->destH + shift) >> shift;
        for (int row = 0; row < height; ++row) {
            uint8_t* line = planes[i] + static_cast<std::ptrdiff_t>(row) * strides[i];
            if (row < y || row >= y + h) {
                std::memset(line, black, static_cast<size_t>(width));
                continue;
            }
            std::memset(line, black, static_cast<size_t>(x));
            if (x + w < width)
                std::memset(line + x + w, black, static_cast<size_t>(width - x - w));
        }
    }
}

}  // namespace

bool ProcessInto(FrameProcessor* p, const Picture* input, uint8_t* const planes[3],
                 const int strides[3]) {
    Processor* f = Self(p);
    if (!f->output)
        return false;
    if (!f->scaled) {
        uint8_t* const dst[4] = {planes[0], planes[1], planes[2], nullptr};
        const int dstStride[4] = {strides[0], strides[1], strides[2], 0};
        return Scale(f, input, dst, dstStride);
    }
    // A picture with borders is scaled straight to its place in the caller's planes, and the
    // borders are painted over whatever the scaler wrote past its rows; of 8-bit pictures only,
    // deeper ones go through the processor's own picture.
    if (f->outFormat != PixelFormatIYUV || !OverrunStaysInBorders(f, strides))
        return false;
    uint8_t* const dst[4] = {planes[0] + f->destY * strides[0] + f->destX,
                             planes[1] + f->destY / 2 * strides[1] + f->destX / 2,
                             planes[2] + f->destY / 2 * strides[2] + f->destX / 2, nullptr};
    const int dstStride[4] = {strides[0], strides[1], strides[2], 0};
    if (!Scale(f, input, dst, dstStride))
        return false;
    PaintBorders(f, planes, strides);
    return true;
}

}  // namespace quillon

using namespace quillon;

extern "C" {

FrameProcessor* quillon_create_frame_processor(void) {
    auto* f = new (std::nothrow) Processor{};
    if (f)
        f->ops = &kOps;
    return f;
}

void quillon_free_frame_processor(FrameProcessor* processor) {
    delete static_cast<Processor*>(processor);
}

}  // extern "C"

// PixelConverter: one frame size, one source and one target layout, through libswscale.
#include <cstring>
#include <new>
#include <vector>

#include "Av.h"
#include "Layout.h"

namespace quillon {
namespace {

// libswscale writes whole blocks of pixels, up to a few dozen bytes past the end of a row whose
// length is not a multiple of its block. Into a bottom-up picture that lands on the row written
// just before, and past the last row on whatever follows the picture. Targets with such rows are
// therefore converted into rows with room to spare and copied out.
constexpr int kRowAlign = 64;

struct Converter : PixelConverter {
    SwsPtr sws;
    int32_t width = 0, height = 0, source = 0, target = 0;
    std::vector<uint8_t> scratch;  // empty when the target's rows are whole blocks
    int scratchStride[3] = {}, scratchOffset[3] = {}, rows[3] = {}, rowBytes[3] = {};
};

Converter* Self(PixelConverter* p) {
    return static_cast<Converter*>(p);
}

int32_t Init(PixelConverter* p, int32_t width, int32_t height, int32_t source, int32_t target) {
    Converter* c = Self(p);
    c->sws.reset();
    if (!LayoutOf(source, width, height).size || !LayoutOf(target, width, height).size)
        return 0;
    c->sws.reset(sws_getContext(width, height, AvFormatOf(source), width, height,
                                AvFormatOf(target), SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!c->sws)
        return 0;
    c->width = width;
    c->height = height;
    c->source = source;
    c->target = target;
    c->scratch.clear();
    const Layout l = LayoutOf(target, width, height);
    bool whole = true;
    for (int i = 0; i < l.planes; ++i)
        whole = whole && l.stride[i] % kRowAlign == 0;
    if (whole)
        return 1;
    size_t total = 0;
    for (int i = 0; i < l.planes; ++i) {
        c->rowBytes[i] = l.stride[i];
        c->rows[i] = l.rows[i];
        c->scratchStride[i] = (l.stride[i] + kRowAlign - 1) / kRowAlign * kRowAlign + kRowAlign;
        c->scratchOffset[i] = static_cast<int>(total);
        total += static_cast<size_t>(c->scratchStride[i]) * l.rows[i];
    }
    c->scratch.resize(total + kRowAlign);
    return 1;
}

int32_t OutputSize(PixelConverter* p) {
    Converter* c = Self(p);
    return c->sws ? LayoutOf(c->target, c->width, c->height).size : 0;
}

int32_t ConvertBuffer(PixelConverter* p, const uint8_t* source, uint8_t* target) {
    Converter* c = Self(p);
    if (!c->sws || !source || !target)
        return 0;
    uint8_t* src[4];
    uint8_t* dst[4];
    int srcStride[4], dstStride[4];
    PlanesOf(const_cast<uint8_t*>(source), c->source, c->width, c->height, src, srcStride);
    PlanesOf(target, c->target, c->width, c->height, dst, dstStride);
    if (c->scratch.empty())
        return sws_scale(c->sws.get(), src, srcStride, 0, c->height, dst, dstStride) > 0 ? 1 : 0;
    // Planes in libswscale's order, which are the target's rows in the same order.
    uint8_t* roomy[4] = {};
    int roomyStride[4] = {};
    for (int i = 0; i < 3 && dst[i]; ++i) {
        roomy[i] = c->scratch.data() + c->scratchOffset[i];
        roomyStride[i] = c->scratchStride[i];
    }
    if (sws_scale(c->sws.get(), src, srcStride, 0, c->height, roomy, roomyStride) <= 0)
        return 0;
    for (int i = 0; i < 3 && dst[i]; ++i)
        for (int r = 0; r < c->rows[i]; ++r)
            std::memcpy(dst[i] + static_cast<std::ptrdiff_t>(dstStride[i]) * r,
                        roomy[i] + static_cast<std::ptrdiff_t>(roomyStride[i]) * r,
                        static_cast<size_t>(c->rowBytes[i]));
    return 1;
}

int32_t ConvertPicture(PixelConverter* p, const Picture* source, Picture* target) {
    Converter* c = Self(p);
    if (!source || !target)
        return 0;
    if (source->width != c->width || source->height != c->height || source->format != c->source ||
        target->width != c->width || target->height != c->height || target->format != c->target)
        return 0;
    return ConvertBuffer(p, source->data, target->data);
}

constexpr PixelConverterOps kOps = {Init, OutputSize, ConvertBuffer, ConvertPicture};

}  // namespace
}  // namespace quillon

using namespace quillon;

extern "C" {

PixelConverter* quillon_create_pixel_converter(void) {
    auto* c = new Converter{};
    c->ops = &kOps;
    return c;
}

void quillon_free_pixel_converter(PixelConverter* converter) {
    delete static_cast<Converter*>(converter);
}

}  // extern "C"

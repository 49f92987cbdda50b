// PixelConverter: one frame size, one source and one target layout, through libswscale.
#include <new>

#include "Av.h"
#include "Layout.h"

namespace quillon {
namespace {

struct Converter : PixelConverter {
    SwsPtr sws;
    int32_t width = 0, height = 0, source = 0, target = 0;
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
    return sws_scale(c->sws.get(), src, srcStride, 0, c->height, dst, dstStride) > 0 ? 1 : 0;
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

#pragma once

// Small helpers over libquillon's pictures for the tests.
#include <cstdint>
#include <memory>

#include "quillon/quillon.h"

namespace reelcast::test {

struct PictureFree {
    void operator()(Picture* p) const { quillon_free_picture(p); }
};
using PicturePtr = std::unique_ptr<Picture, PictureFree>;

inline int Stride4(int bytes) {
    return (bytes + 3) & ~3;
}

// Luma of pixel (x, y) of an IYUV or YV12 picture, y counted from the top.
inline int LumaAt(const Picture& p, int x, int y) {
    return p.data[static_cast<size_t>(y) * Stride4(p.width) + x];
}

// Fills an IYUV picture: luma by a function of (x, y), chroma neutral.
template <typename F>
void FillIyuv(Picture& p, F luma) {
    const int ys = Stride4(p.width), cs = Stride4((p.width + 1) / 2);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.data[static_cast<size_t>(y) * ys + x] = luma(x, y);
    const size_t chroma = static_cast<size_t>(ys) * ((p.height + 1) & ~1);
    for (size_t i = chroma; i < chroma + 2u * cs * ((p.height + 1) / 2); ++i)
        p.data[i] = 128;
}

}  // namespace reelcast::test

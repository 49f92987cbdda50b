#pragma once

#include <memory>

#include "backends/FrameGeometry.h"
#include "quillon/quillon.h"

namespace reelcast {

class TImageView;

// What turns a source picture into the one a view shows: libquillon's frame processor (crop,
// scale, bars) and pixel converter (to 32-bit), and the converter's picture. Made once per
// configuration, so showing a picture allocates nothing.
class TPreviewChain {
  public:
    TPreviewChain();
    ~TPreviewChain();
    TPreviewChain(const TPreviewChain&) = delete;
    TPreviewChain& operator=(const TPreviewChain&) = delete;

    // A chain from source pictures of sourceWidth x sourceHeight in sourceFormat to pictures of
    // width x height; false, leaving no chain, when libquillon refuses any part.
    [[nodiscard]] bool Configure(int width, int height, int sourceWidth, int sourceHeight,
                                 int sourceFormat, bool keepAspect, const TEdges& margins,
                                 const TEdges& pads);
    void Release();
    bool Ready() const { return processor_ != nullptr; }

    // The picture into the view's canvas, upright; false when the processor refuses it (another
    // size or format than configured).
    [[nodiscard]] bool Show(const Picture* picture, TImageView& view);

  private:
    struct Free {
        void operator()(FrameProcessor* p) const { quillon_free_frame_processor(p); }
        void operator()(PixelConverter* p) const { quillon_free_pixel_converter(p); }
        void operator()(Picture* p) const { quillon_free_picture(p); }
    };
    std::unique_ptr<FrameProcessor, Free> processor_;
    std::unique_ptr<PixelConverter, Free> converter_;
    std::unique_ptr<Picture, Free> rgb_;
};

}  // namespace reelcast

/*
 * Turns a source picture into pixels on a view's canvas. Configure creates libquillon's processor,
 * converter and RGB picture for fixed sizes, and Show runs a picture through them in that order
 * before copying the rows to the canvas. The three objects are set together and released together,
 * so testing processor_ alone tells whether a chain exists.
 */
#include "ui/preview/PreviewChain.h"

#include <QImage>
#include <cstring>

#include "ui/preview/ImageView.h"

namespace reelcast {

TPreviewChain::TPreviewChain() = default;

TPreviewChain::~TPreviewChain() = default;

bool TPreviewChain::Configure(int width, int height, int sourceWidth, int sourceHeight,
                              int sourceFormat, bool keepAspect, const TEdges& margins,
                              const TEdges& pads) {
    Release();
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return false;
    // The parts are held in locals until each one is accepted; an early return frees them and
    // leaves the members empty.
    std::unique_ptr<FrameProcessor, Free> processor(quillon_create_frame_processor());
    std::unique_ptr<PixelConverter, Free> converter(quillon_create_pixel_converter());
    std::unique_ptr<Picture, Free> rgb(quillon_create_picture(width, height, PixelFormatRGB32));
    if (!processor || !converter || !rgb)
        return false;
    // libquillon's order: left, right, top, bottom.
    if (processor->ops->Configure(processor.get(), width, height, sourceWidth, sourceHeight,
                                  sourceFormat, keepAspect ? 1 : 0, margins.Left, margins.Right,
                                  margins.Top, margins.Bottom, pads.Left, pads.Right, pads.Top,
                                  pads.Bottom) != 0)
        return false;
    // The converter takes the processor's output, so both are set up for the same width x height.
    // Init signals success with non-zero, whereas the processor's Configure above signals it with
    // 0.
    if (!converter->ops->Init(converter.get(), width, height, PixelFormatIYUV, PixelFormatRGB32))
        return false;
    processor_ = std::move(processor);
    converter_ = std::move(converter);
    rgb_ = std::move(rgb);
    return true;
}

void TPreviewChain::Release() {
    rgb_.reset();
    converter_.reset();
    processor_.reset();
}

bool TPreviewChain::Show(const Picture* picture, TImageView& view) {
    if (!processor_ || !picture)
        return false;
    FrameProcessor* p = processor_.get();
    if (!p->ops->Process(p, picture))
        return false;
    if (!converter_->ops->ConvertPicture(converter_.get(), p->ops->Output(p), rgb_.get()))
        return false;
    const int w = rgb_->width, h = rgb_->height;
    // The canvas is touched after both steps have succeeded, so a refused picture leaves the last
    // one on view.
    QImage& canvas = view.Canvas(w, h);
    // The converted picture is stored bottom-up.
    const auto rowBytes = static_cast<size_t>(w) * 4;
    for (int k = 0; k < h; ++k)
        std::memcpy(canvas.scanLine(h - 1 - k),
                    rgb_->data + static_cast<ptrdiff_t>(k) * rgb_->stride, rowBytes);
    view.PictureChanged();
    return true;
}

}  // namespace reelcast

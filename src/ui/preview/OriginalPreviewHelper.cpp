/*
 * Shows source pictures scaled to the view and translates the crop between source pixels and view
 * coordinates. Begin and a resize of the view both go through Release and Configure, which rebuild
 * the chain, the canvas and the two layers for the current sizes; ShowFrame then feeds pictures to
 * the chain. The crop in source pixels is the lasting value: PlaceCropFrame derives the rectangle
 * from it, and CropDragged reads a drag back into it.
 */
#include "ui/preview/OriginalPreviewHelper.h"

#include <algorithm>

#include "ui/preview/CropFrame.h"
#include "ui/preview/ImageView.h"
#include "ui/preview/PreviewGeometry.h"

namespace reelcast {

TOriginalPreviewHelper::TOriginalPreviewHelper(TImageView* view) : View(view) {
    resized_ = QObject::connect(View, &TImageView::Resized, View, [this] { ViewResized(); });
}

TOriginalPreviewHelper::~TOriginalPreviewHelper() {
    // The connection's context is the view, which outlives the helper, so it has to be cut here or
    // a later resize would call into a destroyed object.
    QObject::disconnect(resized_);
    End();
}

void TOriginalPreviewHelper::Begin(int width, int height, int pixelFormat) {
    // Configure returns at once while prepared_ is set, so the old setup has to go first.
    Release();
    Configure(width, height, pixelFormat);
}

void TOriginalPreviewHelper::ShowFrame(const Picture* picture) {
    // A picture the chain refuses (not of the size or format begun with) is left out.
    if (prepared_)
        static_cast<void>(chain_.Show(picture, *View));
}

void TOriginalPreviewHelper::End() {
    if (prepared_)
        Release();
    // Zero sizes tell ViewResized that there is no source. The crop and its visibility are kept
    // for the next Begin.
    sourceWidth_ = sourceHeight_ = 0;
    sourcePixelFormat_ = PixelFormatIYUV;
}

void TOriginalPreviewHelper::SetCrop(const TEdges& crop) {
    crop_ = crop;
    // Before Begin there is no frame to place; the stored crop is then applied at the end of
    // Configure.
    PlaceCropFrame();
    if (onCropChanged_)
        onCropChanged_(crop_);
}

void TOriginalPreviewHelper::SetShowCropArea(bool show) {
    showCropArea_ = show;
    if (cropFrame_)
        cropFrame_->SetVisible(show);
    if (shadeLayer_)
        shadeLayer_->SetVisible(show);
    View->update();
}

void TOriginalPreviewHelper::Configure(int width, int height, int pixelFormat) {
    if (prepared_ || width <= 0 || height <= 0)
        return;
    // Stored before the steps that can fail, so that a later resize can try again with the same
    // source.
    sourceWidth_ = width;
    sourceHeight_ = height;
    sourcePixelFormat_ = pixelFormat;
    const QSize shown = FitOriginalPreview(width, height, View->width(), View->height());
    if (!chain_.Configure(shown.width(), shown.height(), width, height, pixelFormat, true, {}, {}))
        return;
    // Sizes the view's picture first, because PlaceCropFrame below reads PictureRect.
    View->Canvas(shown.width(), shown.height());

    cropFrame_ = std::make_unique<TCropFrame>(View);
    shadeLayer_ = std::make_unique<TShadeLayer>(View, cropFrame_.get());
    cropFrame_->SetOnChanging([this] { CropDragged(); });
    shadeLayer_->SetVisible(showCropArea_);
    cropFrame_->SetVisible(showCropArea_);
    // The shade needs the frame's pointer and so is made second, which puts it on top; this brings
    // the frame back above it.
    View->BringToFront(cropFrame_.get());
    prepared_ = true;
    PlaceCropFrame();
}

void TOriginalPreviewHelper::Release() {
    // The shade holds a bare pointer to the frame and goes first. Pointers obtained from
    // CropFrame() are dead after this.
    shadeLayer_.reset();
    cropFrame_.reset();
    chain_.Release();
    prepared_ = false;
}

void TOriginalPreviewHelper::PlaceCropFrame() {
    if (!cropFrame_)
        return;
    const QRect picture = View->PictureRect();
    const QSize source(sourceWidth_, sourceHeight_);
    // SetRect keeps the frame inside the bounds, so the new bounds have to be in place before it.
    cropFrame_->SetBounds(picture);
    cropFrame_->SetRect(PlaceCropRect(picture, source, crop_));
}

void TOriginalPreviewHelper::CropDragged() {
    const TEdges read =
        CropOfRect(cropFrame_->Rect(), View->PictureRect(), QSize(sourceWidth_, sourceHeight_));
    const unsigned grip = cropFrame_->Grip();
    if (grip == TCropFrame::Whole) {
        // Moved whole, the crop keeps its size in source pixels.
        const int width = sourceWidth_ - crop_.Left - crop_.Right;
        const int height = sourceHeight_ - crop_.Top - crop_.Bottom;
        // In a source 640 wide with Left 40 and Right 100 the crop is 500 wide; a read Left of 150
        // is held to 140, and Right becomes 0.
        crop_.Left = std::clamp(read.Left, 0, sourceWidth_ - width);
        crop_.Right = sourceWidth_ - width - crop_.Left;
        crop_.Top = std::clamp(read.Top, 0, sourceHeight_ - height);
        crop_.Bottom = sourceHeight_ - height - crop_.Top;
    } else {
        // Only the edges held are read back: the others would come back off by the rounding of
        // the view's scale.
        if (grip & TCropFrame::Left)
            crop_.Left = read.Left;
        // A corner sets two bits: grip 3 is Left and Top, and both edges are read.
        if (grip & TCropFrame::Top)
            crop_.Top = read.Top;
        if (grip & TCropFrame::Right)
            crop_.Right = read.Right;
        if (grip & TCropFrame::Bottom)
            crop_.Bottom = read.Bottom;
    }
    if (onCropChanged_)
        onCropChanged_(crop_);
    View->update();
}

void TOriginalPreviewHelper::ViewResized() {
    if (sourceWidth_ == 0 && sourceHeight_ == 0)
        return;  // no source yet: Begin configures
    // The source fields survive Release, so Configure can be given them again; ShowAgain comes
    // last because it needs the new chain and canvas.
    Release();
    Configure(sourceWidth_, sourceHeight_, sourcePixelFormat_);
    ShowAgain();
}

}  // namespace reelcast

#include "ui/preview/OutputPreviewHelper.h"

#include "ui/preview/ImageView.h"
#include "ui/preview/PreviewGeometry.h"

namespace reelcast {

TOutputPreviewHelper::TOutputPreviewHelper(TImageView* view) : View(view) {
    resized_ = QObject::connect(View, &TImageView::Resized, View, [this] { Redo(); });
}

TOutputPreviewHelper::~TOutputPreviewHelper() {
    QObject::disconnect(resized_);
    End();
}

void TOutputPreviewHelper::Begin(int width, int height, int pixelFormat) {
    // A source of another size or format needs another chain.
    if (prepared_ &&
        (width != sourceWidth_ || height != sourceHeight_ || pixelFormat != sourcePixelFormat_))
        Release();
    Configure(width, height, pixelFormat);
}

void TOutputPreviewHelper::ShowFrame(const Picture* picture) {
    // A picture the chain refuses (not of the size or format begun with) is left out.
    if (prepared_)
        static_cast<void>(chain_.Show(picture, *View));
}

void TOutputPreviewHelper::End() {
    if (prepared_)
        Release();
    sourceWidth_ = sourceHeight_ = 0;
    sourcePixelFormat_ = PixelFormatIYUV;
}

void TOutputPreviewHelper::SetCrop(const TEdges& crop) {
    crop_ = crop;
    Redo();
}

void TOutputPreviewHelper::SetZoomMode(TZoomMode mode) {
    zoomMode_ = mode;
    Redo();
}

void TOutputPreviewHelper::SetOutputSize(int width, int height) {
    outputWidth_ = width;
    outputHeight_ = height;
}

void TOutputPreviewHelper::Configure(int width, int height, int pixelFormat) {
    if (prepared_ || (width == 0 && height == 0))
        return;
    // These are kept even if the chain is refused below, so that Redo can try again once the crop
    // or the view has changed.
    sourceWidth_ = width;
    sourceHeight_ = height;
    sourcePixelFormat_ = pixelFormat;

    TFrameGeometry g;
    g.SetSourceSize(width, height);
    g.SetSourceAspect(SourceAspect);  // the preview shows the shape the output will have
    g.SetOutputSize(outputWidth_, outputHeight_);
    g.SetCrop(crop_);
    g.SetMode(zoomMode_);
    g.ComputeGeometry();
    const QSize shown =
        FitOutputPreview(g.OutputWidth, g.OutputHeight, View->width(), View->height());
    // The geometry is computed a second time at the shown size so that margins and bars match it.
    // A 1280 x 720 output in a 235 x 176 view is shown at 232 x 132.
    if (shown != QSize(g.OutputWidth, g.OutputHeight)) {
        g.SetOutputSize(shown.width(), shown.height());
        g.ComputeGeometry();
    }
    // A geometry without area (a crop larger than the source, a view without room) shows nothing.
    prepared_ = chain_.Configure(g.OutputWidth, g.OutputHeight, width, height, pixelFormat,
                                 g.KeepAspect, g.SourceMargins, g.Pads);
    if (prepared_)
        View->Canvas(g.OutputWidth, g.OutputHeight);
}

void TOutputPreviewHelper::Release() {
    chain_.Release();
    prepared_ = false;
}

void TOutputPreviewHelper::Redo() {
    if (sourceWidth_ == 0 && sourceHeight_ == 0)
        return;  // no source yet: Begin configures
    Release();
    Configure(sourceWidth_, sourceHeight_, sourcePixelFormat_);
    ShowAgain();
}

}  // namespace reelcast

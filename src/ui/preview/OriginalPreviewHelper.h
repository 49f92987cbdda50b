#pragma once

#include <QMetaObject>
#include <functional>
#include <memory>

#include "backends/FrameGeometry.h"
#include "ui/preview/PreviewChain.h"
#include "ui/preview/PreviewHelper.h"

namespace reelcast {

class TImageView;
class TCropFrame;
class TShadeLayer;

// Shows the source as large as the view allows, with a cropping rectangle the user drags and a
// shade over what the crop leaves out. Main thread only; the view must outlive the helper.
class TOriginalPreviewHelper : public TVideoPreviewHelper {
  public:
    // The crop in source pixels, as the user drags it or SetCrop gives it.
    using CropChangedHandler = std::function<void(const TEdges& crop)>;

    explicit TOriginalPreviewHelper(TImageView* view);
    ~TOriginalPreviewHelper() override;

    void Begin(int width, int height, int pixelFormat) override;
    void End() override;

    // Stores the crop, places the rectangle and tells the crop handler.
    void SetCrop(const TEdges& crop);
    void SetOnCropChanged(CropChangedHandler handler) { onCropChanged_ = std::move(handler); }
    // Shows or hides the rectangle and the shade.
    void SetShowCropArea(bool show);

    bool Prepared() const { return prepared_; }
    const TEdges& Crop() const { return crop_; }
    bool ShowCropArea() const { return showCropArea_; }
    int SourceWidth() const { return sourceWidth_; }
    int SourceHeight() const { return sourceHeight_; }
    // The rectangle in the view's coordinates; null while not prepared.
    TCropFrame* CropFrame() const { return cropFrame_.get(); }

  protected:
    void ShowFrame(const Picture* picture) override;

  private:
    void Configure(int width, int height, int pixelFormat);
    void Release();
    void PlaceCropFrame();
    void CropDragged();
    void ViewResized();

    TImageView* View;
    TPreviewChain chain_;
    bool prepared_ = false;
    int sourceWidth_ = 0, sourceHeight_ = 0;
    int sourcePixelFormat_ = PixelFormatIYUV;
    std::unique_ptr<TShadeLayer> shadeLayer_;
    std::unique_ptr<TCropFrame> cropFrame_;
    bool showCropArea_ = false;
    TEdges crop_;
    CropChangedHandler onCropChanged_;
    QMetaObject::Connection resized_;
};

}  // namespace reelcast

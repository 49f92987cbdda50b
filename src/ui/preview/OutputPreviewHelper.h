#pragma once

#include <QMetaObject>

#include "backends/FrameGeometry.h"
#include "ui/preview/PreviewChain.h"
#include "ui/preview/PreviewHelper.h"

namespace reelcast {

class TImageView;

// Shows pictures in a view as the output file will have them: the task's crop, zoom mode and
// output size through TFrameGeometry, shrunk to the view when larger. Main thread only; the view
// must outlive the helper.
class TOutputPreviewHelper : public TVideoPreviewHelper {
  public:
    explicit TOutputPreviewHelper(TImageView* view);
    ~TOutputPreviewHelper() override;

    void Begin(int width, int height, int pixelFormat) override;
    void End() override;

    // Both redraw the owner's current picture at once while there is a source.
    void SetCrop(const TEdges& crop);
    void SetZoomMode(TZoomMode mode);
    // The output frame size, 0 x 0 for the cropped source's; takes effect at the next Begin.
    void SetOutputSize(int width, int height);

    bool Prepared() const { return prepared_; }
    int SourceWidth() const { return sourceWidth_; }
    int SourceHeight() const { return sourceHeight_; }
    int SourcePixelFormat() const { return sourcePixelFormat_; }
    const TEdges& Crop() const { return crop_; }
    TZoomMode ZoomMode() const { return zoomMode_; }

  protected:
    void ShowFrame(const Picture* picture) override;

  private:
    void Configure(int width, int height, int pixelFormat);
    void Release();
    // Configure again for the current source (a new crop, mode or view size) and show the
    // owner's picture again.
    void Redo();

    TImageView* View;
    TPreviewChain chain_;
    bool prepared_ = false;
    int sourceWidth_ = 0, sourceHeight_ = 0;
    int sourcePixelFormat_ = PixelFormatIYUV;
    int outputWidth_ = 0, outputHeight_ = 0;
    TEdges crop_;
    TZoomMode zoomMode_ = TZoomMode::LetterBox;
    QMetaObject::Connection resized_;
};

}  // namespace reelcast

#pragma once

#include "backends/PictureLook.h"
#include "engine/SharedPicture.h"

namespace reelcast {

// How a view shows the pictures of a playback or a conversion: told when a source begins, given
// each picture, told when it ends. It keeps the picture it was given last, so that a change of
// crop, zoom or size shows it again at once. Main thread only.
class TVideoPreviewHelper {
  public:
    virtual ~TVideoPreviewHelper() = default;

    // A picture the view cannot show leaves it as it was: a preview has nothing to tell.
    virtual void Begin(int width, int height, int pixelFormat) = 0;
    // Shows the picture while enabled; keeps it either way.
    void Show(const TSharedPicture& picture) {
        shown_ = picture;
        if (Enabled && picture)
            ShowFrame(picture.get());
    }
    virtual void End() = 0;

    bool Enabled = true;
    // Pixel aspect of the pictures of the current source, set before Begin (unknown is square).
    TRatio SourceAspect;

  protected:
    virtual void ShowFrame(const Picture* picture) = 0;
    // The picture kept, shown again.
    void ShowAgain() {
        if (Enabled && shown_)
            ShowFrame(shown_.get());
    }

  private:
    TSharedPicture shown_;
};

}  // namespace reelcast

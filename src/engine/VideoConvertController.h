#pragma once

#include "engine/ConvertController.h"

namespace reelcast {

class TVideoConvertTask;
class TVideoInfoReader;

// The controller of one source file and its decoder.
class TVideoConvertController : public TConvertController {
    Q_OBJECT
  public:
    explicit TVideoConvertController(TVideoConvertTask* task);
    ~TVideoConvertController() override;

    // The decoder, made when there is none: built-in or DirectShow as the source was read, with
    // the task's streams.
    DecoderBase* GetDecoder();
    void FreeDecoder();
    // Installs the merge controller's handlers on a fresh decoder and starts it.
    DecoderBase* FreshDecoder();

    bool Convert() override;
    bool ConvertSegment(const TSplitSegment& segment) override;
    void Stop() override;
    bool IsConverting() override;
    bool IsPaused() override;
    void Pause() override;
    bool Resume() override;
    bool IsStopped() override;
    double GetPosition() override;
    double GetDuration() override;
    SourceStreamInfo GetSourceStreamInfo() override;
    double TotalSeconds() override;
    double ConvertedSeconds() override;

  protected:
    TSourceState CurrentSource() override;

  private:
    friend class TVideoMergeController;  // asks an item for its source
    bool StreamInfoCached = false;
    SourceStreamInfo StreamInfo{0, 0, PixelFormatIYUV, 0, 0, 0, {}};
    std::unique_ptr<DecoderBase> Decoder;
    TVideoConvertTask* Source;
    const TVideoInfoReader* VideoInfo;
};

}  // namespace reelcast

#pragma once

#include "engine/ConvertController.h"

namespace reelcast {

class TVideoConvertTask;
class TVideoInfoReader;

// The controller of one source file and its decoder.
class TVideoConvertController : public TConvertController {
    Q_OBJECT
  public:
    TVideoConvertController(TVideoConvertTask* task, TVideoInfoReader* info);
    ~TVideoConvertController() override;

    // The decoder, made when there is none: built-in or DirectShow as the source was read. Stream
    // choices carry over from one decoder to the next.
    DecoderBase* GetDecoder();
    void FreeDecoder();
    // Installs the merge controller's handlers on a fresh decoder and starts it.
    DecoderBase* FreshDecoder();

    bool Convert() override;
    bool ConvertSegment(const TSplitSegment& segment) override;
    bool StartPreview(int mode) override;
    void Stop() override;
    bool IsConverting() override;
    bool IsPreviewing() override;
    bool IsPaused() override;
    void Pause() override;
    bool PlayPreview() override;
    bool Resume() override;
    bool IsStopped() override;
    double GetPosition() override;
    void SetPosition(double seconds) override;
    double GetDuration() override;
    void SetVolume(int percent) override;
    SourceStreamInfo GetSourceStreamInfo() override;
    std::unique_ptr<TProcessInfoHelper> CreateProcessInfo() override;

  protected:
    TSourceState CurrentSource() override;

  private:
    friend class TVideoMergeController;  // asks an item for its source
    bool StreamInfoCached = false;
    SourceStreamInfo StreamInfo{0, 0, PixelFormatIYUV, 0, 0, 0, {}};
    int PreviewMode = 0;
    std::unique_ptr<DecoderBase> Decoder;
    TVideoInfoReader* VideoInfo;
    int videoStream_ = 0, audioStream_ = 0;  // kept across decoders
};

class TVideoConvertProcessInfoHelper : public TProcessInfoHelper {
  public:
    using TProcessInfoHelper::TProcessInfoHelper;
    double TotalSeconds() override;
    double ConvertedSeconds() override;
};

}  // namespace reelcast

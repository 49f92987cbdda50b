#pragma once

#include "engine/ConvertController.h"

namespace reelcast {

class TVideoMergeTask;
class TVideoConvertController;

// Decodes the checked items of a merge task one after another into one output, each item's
// time line continuing where the one before ended.
class TVideoMergeController : public TConvertController {
    Q_OBJECT
  public:
    explicit TVideoMergeController(TVideoMergeTask* task);

    bool SelectItem(int index);
    int ItemIndex() const { return itemIndex_; }

    bool Convert() override;
    bool ConvertSegment(const TSplitSegment&) override { return Convert(); }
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
    void OnSegmentTimer() override;
    TSourceState CurrentSource() override;
    SourceStreamInfo OutputSourceInfo() override { return outputInfo_; }

  private:
    void InstallMergeHandlers(DecoderBase& decoder);
    // The first item's source, with the pictures and the sound of the first later checked items
    // that have them where it has none.
    SourceStreamInfo AllStreamsFrom(int first);
    // Ends the current item on the output's time line: black or silence where it had none.
    bool CloseItem();

    TVideoMergeTask* MergeTask;
    std::atomic<int> itemIndex_{-1};  // read by decoder threads
    TVideoConvertController* ItemController = nullptr;
    SourceStreamInfo outputInfo_;  // made on the main thread before the first item starts
};

class TVideoMergeProcessInfoHelper : public TProcessInfoHelper {
  public:
    using TProcessInfoHelper::TProcessInfoHelper;
    double TotalSeconds() override { return Controller->GetDuration(); }
    double ConvertedSeconds() override { return Controller->GetPosition(); }
};

}  // namespace reelcast

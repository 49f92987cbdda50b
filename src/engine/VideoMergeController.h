#pragma once

#include <memory>
#include <vector>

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
    ~TVideoMergeController() override;

    bool SelectItem(int index);
    int ItemIndex() const { return itemIndex_; }

    bool Convert() override;
    bool ConvertSegment(const TSplitSegment&) override { return Convert(); }
    void Stop() override;
    bool IsConverting() override;
    bool IsPaused() override;
    void Pause() override;
    bool Resume() override;
    bool IsStopped() override;
    double GetPosition() override;
    double GetDuration() override;
    SourceStreamInfo GetSourceStreamInfo() override;
    double TotalSeconds() override { return GetDuration(); }
    double ConvertedSeconds() override { return GetPosition(); }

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

    // The controller of the item at index, made when first needed.
    TVideoConvertController* ItemControllerAt(int index);

    TVideoMergeTask* MergeTask;
    std::atomic<int> itemIndex_{-1};  // read by decoder threads
    std::vector<std::unique_ptr<TVideoConvertController>> items_;
    TVideoConvertController* ItemController = nullptr;
    SourceStreamInfo outputInfo_;  // made on the main thread before the first item starts
};

}  // namespace reelcast

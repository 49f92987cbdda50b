/*
 * Chains the checked items through a timer: Convert selects the first item and starts the timer,
 * and OnSegmentTimer looks for the next checked item, prepares the output and starts that item's
 * decoder. The decoder's end handler closes the item, raises itemIndex_ and starts the timer
 * again, until no checked item is left and the task finishes. ItemController borrows its object
 * from items_, which owns the controllers. OnSegmentTimer, the begin handler and CloseItem take
 * EncoderLock around the encoder and the output's time ends.
 */
#include "engine/VideoMergeController.h"

#include "engine/ConvertTask.h"
#include "engine/VideoConvertController.h"

namespace reelcast {

TVideoMergeController::TVideoMergeController(TVideoMergeTask* task)
    : TConvertController(task), MergeTask(task) {
    items_.resize(static_cast<size_t>(task->ItemCount()));
    SelectItem(0);
}

// The items' decoders go first: their callbacks lead into this controller.
TVideoMergeController::~TVideoMergeController() {
    ItemController = nullptr;
    items_.clear();
}

TVideoConvertController* TVideoMergeController::ItemControllerAt(int index) {
    TVideoConvertTask* item = MergeTask->ItemAt(index);
    if (!item || index >= static_cast<int>(items_.size()))
        return nullptr;
    auto& controller = items_[static_cast<size_t>(index)];
    if (!controller)
        controller = std::make_unique<TVideoConvertController>(item);
    return controller.get();
}

bool TVideoMergeController::SelectItem(int index) {
    // ItemController still names the item last decoded, although the end handler has already
    // raised itemIndex_. Its decoder goes, while its controller stays in items_ with the cached
    // stream facts.
    if (itemIndex_ != -1 && ItemController)
        ItemController->FreeDecoder();
    itemIndex_ = index;
    ItemController = ItemControllerAt(index);
    return true;
}

bool TVideoMergeController::Convert() {
    SelectItem(0);
    SegmentTimer.start();
    return true;
}

void TVideoMergeController::OnSegmentTimer() {
    SegmentTimer.stop();
    auto finish = [this] {
        CloseEncoder();
        SetResult(TConvertResult::Finished);
        Finish();
    };
    if (StopRequested) {
        NoteStopped();
        StopRequested = false;
        return finish();
    }
    int found = -1;
    // With items checked, unchecked, checked, the end of item 0 leaves the index at 1 and the
    // search stops at 2.
    for (int i = std::max(0, itemIndex_.load()); i < MergeTask->ItemCount(); ++i)
        if (MergeTask->ItemAt(i)->Checked) {
            found = i;
            break;
        }
    if (found < 0)
        return finish();
    SelectItem(found);
    {
        std::lock_guard lock(EncoderLock);
        // No encoder means the output has not begun, so its time starts at zero and its streams
        // are settled from this item and later ones.
        if (!Encoder) {
            VideoOutputEnd = AudioOutputEnd = 0;
            outputInfo_ = AllStreamsFrom(found);
        }
        ContinueOutputAt(0);  // each item starts at its own beginning
    }
    // Still false at the decoder's end, it tells the end handler that the item never announced its
    // streams.
    MediaInfoSeen = false;
    DecoderBase* d = ItemController->FreshDecoder();
    InstallMergeHandlers(*d);
    if (!d->StartDecode()) {
        // The item cannot be decoded now: the task ends here instead of waiting for ever.
        Fail(TConvertResult::DecodingFailed, SourceFailure());
        CloseEncoder();
        Finish();
    }
}

void TVideoMergeController::InstallMergeHandlers(DecoderBase& decoder) {
    SetQueuedCallbacks(
        decoder,
        [this](const DecodedStreamInfo* info) {
            MediaInfoSeen = true;
            PostBegin(info->Stream.Width, info->Stream.Height, itemIndex_,
                      info->Stream.PixelFormat);
            TVideoConvertTask* item = MergeTask->ItemAt(itemIndex_);
            std::lock_guard lock(EncoderLock);
            // The first checked item opens the output; a later one only tells the running encoder
            // its own streams, crop and zoom.
            if (itemIndex_ == MergeTask->FirstCheckedItem() || !Encoder)
                return OpenOutput(item, MergeTask->OutputFile);
            return Encoder->ConfigureSource(ItemController->GetSourceStreamInfo(), item->Crop,
                                            item->ZoomMode);
        },
        [this] {
            if (StopRequested)
                NoteStopped();
            else if (MediaInfoSeen)
                CheckDecodedLength(-1);
            if (MediaInfoSeen && !Failed())
                CloseItem();  // a failure to carry the output on fails the task
            if (!MediaInfoSeen && !StopRequested)
                Fail(TConvertResult::DecodingFailed, SourceFailure());
            // CloseItem and the branch above can both call Fail, so the result is asked for again
            // here.
            if (Failed()) {
                // A merge missing part of an item is no merge: nothing is kept.
                CloseEncoder();
                Finish();
                return;
            }
            if (StopRequested || itemIndex_ == MergeTask->LastCheckedItem())
                CloseEncoder();
            // Raised before the timer starts, or the search would find the same item again. The
            // next item waits for the timer because selecting it frees the decoder whose end is
            // being handled here.
            ++itemIndex_;
            StartSoon(SegmentTimer);
        });
}

SourceStreamInfo TVideoMergeController::AllStreamsFrom(int first) {
    SourceStreamInfo all =
        ItemController ? ItemController->GetSourceStreamInfo() : SourceStreamInfo{};
    // Stops looking as soon as both kinds are found. A first item with sound only and a second
    // with 640x480 pictures give an output with the first one's sound and the second one's picture
    // size.
    for (int i = first + 1; i < MergeTask->ItemCount() && !(all.HasVideo() && all.HasAudio());
         ++i) {
        TVideoConvertTask* item = MergeTask->ItemAt(i);
        if (!item->Checked)
            continue;
        const SourceStreamInfo s = ItemControllerAt(i)->GetSourceStreamInfo();
        if (!all.HasVideo() && s.HasVideo()) {
            all.Width = s.Width;
            all.Height = s.Height;
            all.PixelFormat = s.PixelFormat;
            all.FrameRate = s.FrameRate;
            all.Look = s.Look;
        }
        if (!all.HasAudio() && s.HasAudio()) {
            all.SampleRate = s.SampleRate;
            all.Channels = s.Channels;
        }
    }
    return all;
}

bool TVideoMergeController::CloseItem() {
    std::lock_guard lock(EncoderLock);
    // Read before LastVideoEnd is reset below, as it decides whether pictures must be made up.
    const bool pictures = LastVideoEnd > 0;
    // With both offsets at 10 s, pictures ending at 5 and sound at 4.8, the ends become 15 and
    // 14.8, and the sound is padded to 15.
    VideoOutputEnd = VideoTimeOffset + LastVideoEnd;
    AudioOutputEnd = AudioTimeOffset + LastAudioEnd;
    LastVideoEnd = LastAudioEnd = 0;
    if (!Encoder)
        return true;
    // The item lasts as long as the longer of its streams; the other is carried on to there so
    // the next item's pictures and sound start together.
    const double end = std::max(VideoOutputEnd, AudioOutputEnd);
    if (!pictures && !Encoder->PadPictures(end)) {
        Fail(TConvertResult::VideoFailed, EncoderFailure());
        return false;
    }
    if (!Encoder->PadSound(end)) {
        Fail(TConvertResult::AudioFailed, EncoderFailure());
        return false;
    }
    return true;
}

void TVideoMergeController::Stop() {
    StopRequested = true;
    DropQueued();
    if (ItemController)
        ItemController->Stop();
}

bool TVideoMergeController::IsConverting() {
    return ItemController && ItemController->IsConverting();
}
bool TVideoMergeController::IsPaused() {
    return ItemController && ItemController->IsPaused();
}
void TVideoMergeController::Pause() {
    if (ItemController)
        ItemController->Pause();
}
bool TVideoMergeController::Resume() {
    return !ItemController || ItemController->Resume();
}
bool TVideoMergeController::IsStopped() {
    return !ItemController || ItemController->IsStopped();
}

// Durations of the checked items before the current one, plus the current decoder's position:
// after a 10 s item, 5 s into the next gives 15.
double TVideoMergeController::GetPosition() {
    double position = 0;
    for (int i = 0; i < itemIndex_ && i < MergeTask->ItemCount(); ++i)
        if (MergeTask->ItemAt(i)->Checked)
            position += MergeTask->ItemAt(i)->SourceDuration();
    if (ItemController && itemIndex_ < MergeTask->ItemCount())
        position += ItemController->GetPosition();
    return position;
}

double TVideoMergeController::GetDuration() {
    double total = 0;
    for (int i = 0; i < MergeTask->ItemCount(); ++i)
        if (MergeTask->ItemAt(i)->Checked)
            total += MergeTask->ItemAt(i)->SourceDuration();
    return total;
}

SourceStreamInfo TVideoMergeController::GetSourceStreamInfo() {
    return ItemController ? ItemController->GetSourceStreamInfo() : SourceStreamInfo{};
}

TConvertController::TSourceState TVideoMergeController::CurrentSource() {
    return ItemController ? ItemController->CurrentSource() : TSourceState{};
}

}  // namespace reelcast

#include "backends/BuiltInDecoder.h"

#include <system_error>

#include "backends/LibraryLog.h"
#include "core/ShellHelpers.h"

namespace reelcast {

BuiltInDecoder::~BuiltInDecoder() {
    ReleaseStarter();
    std::lock_guard lock(decoderLock_);
    FreeDecoder();
}

void BuiltInDecoder::FreeDecoder() {
    if (decoder_)
        quillon_free_decoder(decoder_);
    decoder_ = nullptr;
}

bool BuiltInDecoder::OpenDecoder(bool audio, bool video) {
    FreeDecoder();
    passedVideoEnd_ = -1;
    decoder_ = quillon_create_decoder(inputPath_.toUtf8().constData());
    CodecOpenParams params{};
    params.version = 6;
    params.audio_wanted = audio;
    params.video_wanted = video;
    params.video_threads = videoThreads_;
    params.interrupt = &interrupt_;
    params.pixel_format = PixelFormatIYUV;
    params.on_media_info = OnMediaInfo ? MediaInfoAdapter : nullptr;
    params.on_video = VideoAdapter;
    params.on_audio = AudioAdapter;
    params.on_finished = FinishedAdapter;
    params.on_audio_track = TrackAdapter;
    params.deep_pictures = deepPictures_;
    params.context = this;
    const uint8_t opened = decoder_->ops->Open(decoder_, &params);
    // What the file holds, or nothing valid: the flag answers, not the call.
    static_cast<void>(decoder_->ops->GetInfo(decoder_, &info_));
    if (!info_.valid) {
        FreeDecoder();
        return false;
    }
    // As the library does: pictures are passed by only where there is sound to decode.
    videoPassed_ = !video && audio && info_.has_audio && info_.has_video;
    uint8_t prepared = 1;
    // A stream the file does not have fails the opening: decoding another one in its place would
    // convert what was not asked for.
    std::vector<int32_t> sound{audioStream_};
    if (OnTrackSamples)
        sound.insert(sound.end(), furtherStreams_.begin(), furtherStreams_.end());
    if (opened == 0 && decoder_->ops->SetVideoStream(decoder_, videoStream_) != 0 &&
        decoder_->ops->SetAudioStreams(decoder_, sound.data(),
                                       static_cast<int32_t>(sound.size())) != 0) {
        decoder_->ops->SetRange(decoder_, rangeStart_, rangeEnd_);
        prepared = decoder_->ops->Prepare(decoder_);
    }
    if (opened != 0 || prepared != 0) {
        FreeDecoder();
        return false;
    }
    return true;
}

bool BuiltInDecoder::OpenAndStart() {
    if (!IsRegularFile(inputPath_))
        return false;
    opening_ = true;
    const bool opened = OpenDecoder(!noAudio_, videoWanted_);
    opening_ = false;
    // Stopped while the file was being opened: nothing is decoded.
    if (opened && __atomic_load_n(&interrupt_, __ATOMIC_SEQ_CST) != 0) {
        FreeDecoder();
        return false;
    }
    return opened && decoder_->ops->Start(decoder_) == 0;
}

void BuiltInDecoder::Begin() {
    // Abandoned before it began: no end notice for a run that was never started.
    if (beginAbandoned_.exchange(true))
        return;
    {
        std::lock_guard lock(decoderLock_);
        if (OpenAndStart())
            return;
    }
    // Decoding could not start: say so with the end notice, or the receiver waits for ever;
    // one that gave up waiting for the open is told nothing.
    std::lock_guard lock(abandonLock_);
    if (!abandoned_ && OnFinished)
        OnFinished();
}

void BuiltInDecoder::ReleaseStarter() {
    if (!starter_.joinable())
        return;
    beginAbandoned_ = true;  // the run it would start is abandoned: no end notice for it
    // Asked from the end notice of a run that could not start: the thread is ending already.
    if (starter_.get_id() == std::this_thread::get_id())
        starter_.detach();
    else
        starter_.join();
}

bool BuiltInDecoder::StartDecode() {
    std::unique_lock lock(decoderLock_);
    if (decoder_) {
        const int32_t state = decoder_->ops->GetState(decoder_);
        if (state == CodecStateDecoding)
            return true;
        if (state == CodecStatePaused) {
            decoder_->ops->Resume(decoder_);
            return true;
        }
    }
    lock.unlock();
    if (!IsRegularFile(inputPath_))
        return false;
    __atomic_store_n(&interrupt_, 0, __ATOMIC_RELAXED);
    NoteSourceSize();
    ReleaseStarter();
    // The file is opened on a thread of its own, as a slow mount may take long to answer; the
    // pictures and the end notice then come from the decoder's threads as the engine expects.
    beginAbandoned_ = false;
    try {
        starter_ = std::thread([this] { Begin(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool BuiltInDecoder::StartPreview(uintptr_t window) {
    if (!IsRegularFile(inputPath_))
        return false;
    __atomic_store_n(&interrupt_, 0, __ATOMIC_RELAXED);
    MyCursor busy;
    std::lock_guard lock(decoderLock_);
    // One that passed its pictures by is of no use to a preview once it has stopped.
    const bool passed =
        decoder_ && videoPassed_ && decoder_->ops->GetState(decoder_) == CodecStateStopped;
    if ((!decoder_ || passed) && !OpenDecoder(true, true))
        return false;
    if (decoder_->ops->GetState(decoder_) == CodecStatePreviewing)
        return true;
    RouteSoundOutputLogs();
    return decoder_->ops->Preview(decoder_, static_cast<intptr_t>(window)) == 0;
}

bool BuiltInDecoder::SetVideoStream(int index) {
    std::lock_guard lock(decoderLock_);
    videoStream_ = index;
    return decoder_ ? decoder_->ops->SetVideoStream(decoder_, index) != 0 : true;
}

bool BuiltInDecoder::SetAudioStream(int index) {
    std::lock_guard lock(decoderLock_);
    audioStream_ = index;
    furtherStreams_.clear();
    return decoder_ ? decoder_->ops->SetAudioStream(decoder_, index) != 0 : true;
}

bool BuiltInDecoder::SetAudioStreams(const std::vector<int>& indexes) {
    if (indexes.empty())
        return false;
    std::lock_guard lock(decoderLock_);
    audioStream_ = indexes.front();
    furtherStreams_.assign(indexes.begin() + 1, indexes.end());
    if (!decoder_)
        return true;
    std::vector<int32_t> all(indexes.begin(), indexes.end());
    return decoder_->ops->SetAudioStreams(decoder_, all.data(), static_cast<int32_t>(all.size())) !=
           0;
}

bool BuiltInDecoder::Pause() {
    if (opening_)
        return false;  // nothing decodes yet, and the open may not answer for long
    std::lock_guard lock(decoderLock_);
    return decoder_ && decoder_->ops->Pause(decoder_) == 0;
}

bool BuiltInDecoder::Stop() {
    // A run not begun yet ends with its end notice: the open it makes hears the interruption.
    __atomic_store_n(&interrupt_, 1, __ATOMIC_SEQ_CST);
    // An open that waits on the file hears it there; its run ends with the end notice once the
    // open returns.
    if (opening_)
        return true;
    std::lock_guard lock(decoderLock_);
    return decoder_ ? decoder_->ops->Stop(decoder_) == 0 : starter_.joinable();
}

bool BuiltInDecoder::AbandonWhileOpening() {
    std::lock_guard lock(abandonLock_);
    if (!opening_)
        return false;
    __atomic_store_n(&interrupt_, 1, __ATOMIC_SEQ_CST);
    abandoned_ = true;
    return true;
}

bool BuiltInDecoder::GetPosition(double* seconds) {
    if (opening_)
        return false;  // the progress clock asks from the main thread: it does not wait
    std::lock_guard lock(decoderLock_);
    return decoder_ && decoder_->ops->GetPosition(decoder_, seconds) != 0;
}

bool BuiltInDecoder::SetPosition(double seconds) {
    std::lock_guard lock(decoderLock_);
    return decoder_ && decoder_->ops->SetPosition(decoder_, seconds) != 0;
}

DecoderState BuiltInDecoder::GetState() {
    if (opening_)
        return DecoderStopped;
    std::lock_guard lock(decoderLock_);
    if (!decoder_)
        return DecoderStopped;
    const int32_t state = decoder_->ops->GetState(decoder_);
    return state >= 1 && state <= 4 ? static_cast<DecoderState>(state) : DecoderUnknown;
}

bool BuiltInDecoder::SetVolume(int percent) {
    std::lock_guard lock(decoderLock_);
    return decoder_ && decoder_->ops->SetVolume(decoder_, percent) == 0;
}

bool BuiltInDecoder::Reserved(int a, int b) {
    std::lock_guard lock(decoderLock_);
    return !decoder_ || decoder_->ops->Reserved(decoder_, a, b) == 0;
}

bool BuiltInDecoder::MediaInfoAdapter(void* p, const CodecMediaInfo* info) {
    auto* self = static_cast<BuiltInDecoder*>(p);
    DecodedStreamInfo s;
    s.Duration = info->duration;
    // Pictures passed by are not there for the receiver.
    const bool video = info->has_video && !self->videoPassed_;
    s.HasVideo = video;
    s.HasAudio = info->has_audio;
    s.BitsPerSample = 16;
    s.Stream = ChosenStreams(info->video, video ? info->video_count : 0, self->videoStream_,
                             info->audio, info->has_audio ? info->audio_count : 0,
                             self->audioStream_, info->pixel_format, info->video_look);
    if (info->has_audio && self->audioStream_ >= 0 && self->audioStream_ < info->audio_count)
        TagsOf(info->audio_tags[self->audioStream_], s.Stream.Language, s.Stream.Title);
    for (const int32_t index :
         self->OnTrackSamples ? self->furtherStreams_ : std::vector<int32_t>{}) {
        if (index < 0 || index >= info->audio_count)
            continue;  // refused by the library before decoding began
        TSoundTrack track;
        track.SampleRate = info->audio[index].sample_rate;
        track.Channels = info->audio[index].channels;
        TagsOf(info->audio_tags[index], track.Language, track.Title);
        s.Stream.FurtherTracks.push_back(track);
    }
    return self->OnMediaInfo(&s);
}

bool BuiltInDecoder::VideoAdapter(void* p, double start, double stop, Picture* picture) {
    auto* self = static_cast<BuiltInDecoder*>(p);
    return !self->OnVideoFrame || self->OnVideoFrame(start, stop, picture);
}

bool BuiltInDecoder::AudioAdapter(void* p, double start, double stop, uint8_t* data,
                                  int32_t length) {
    auto* self = static_cast<BuiltInDecoder*>(p);
    return !self->OnAudioSamples || self->OnAudioSamples(start, stop, data, length);
}

bool BuiltInDecoder::TrackAdapter(void* p, int32_t track, double start, double stop, uint8_t* data,
                                  int32_t length) {
    auto* self = static_cast<BuiltInDecoder*>(p);
    return !self->OnTrackSamples || self->OnTrackSamples(track, start, stop, data, length);
}

void BuiltInDecoder::FinishedAdapter(void* p) {
    auto* self = static_cast<BuiltInDecoder*>(p);
    // The decoder stays while its worker runs: no lock is needed to ask it.
    double passed = -1;
    if (self->videoPassed_ && self->decoder_->ops->GetPassedVideoEnd(self->decoder_, &passed))
        self->passedVideoEnd_ = passed;
    if (self->OnFinished)
        self->OnFinished();
}

}  // namespace reelcast

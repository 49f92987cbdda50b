#pragma once

#include <QString>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "backends/SourceStreamInfo.h"
#include "core/SourceFile.h"
#include "quillon/quillon.h"

namespace reelcast {

// What a decoder hands over when decoding starts: the file's length and flags, and the picture
// and sound it decodes, described as the encoder receives them.
struct DecodedStreamInfo {
    double Duration = 0;
    uint8_t HasVideo = 0;
    uint8_t HasAudio = 0;
    int32_t BitsPerSample = 0;
    SourceStreamInfo Stream;
};

enum DecoderState : int32_t {
    DecoderUnknown = 0,
    DecoderDecoding = 1,
    DecoderStopped = 2,
    DecoderPaused = 3,
    DecoderPreviewing = 4,
};

// A source file decoding through one back-end. Times are seconds from the start of the file,
// pictures are IYUV, upright and at limited range, and sound is 16-bit interleaved PCM.
//
// Threads: create, call and destroy a decoder on the main thread, and set its callbacks before
// a start. The callbacks arrive on the back-end's threads (docs/development.md has the table):
// the built-in decoder calls all four on its worker thread; the DirectShow decoder gives the media
// information inside StartDecode, pictures and sound on two streaming threads at once, and the
// end on the main thread. A picture is valid during its callback only. A picture or sound
// callback answering false stops the delivery. The end notice comes exactly once per start that
// answered true, also when decoding fails or is stopped early; a start that answers false sends
// nothing more.
class DecoderBase {
  public:
    using MediaInfoCallback = std::function<bool(const DecodedStreamInfo*)>;
    using VideoFrameCallback = std::function<bool(double start, double stop, Picture* picture)>;
    using AudioSamplesCallback =
        std::function<bool(double start, double stop, uint8_t* data, int length)>;
    using FinishedCallback = std::function<void()>;
    // The sound of a further track (numbered from 1, as SetAudioStreams orders them).
    using TrackSamplesCallback =
        std::function<bool(int track, double start, double stop, uint8_t* data, int length)>;

    explicit DecoderBase(QString inputPath) : inputPath_(std::move(inputPath)) {}
    virtual ~DecoderBase() = default;
    DecoderBase(const DecoderBase&) = delete;
    DecoderBase& operator=(const DecoderBase&) = delete;

    void SetCallbacks(MediaInfoCallback info, VideoFrameCallback video, AudioSamplesCallback audio,
                      FinishedCallback finished) {
        OnMediaInfo = std::move(info);
        OnVideoFrame = std::move(video);
        OnAudioSamples = std::move(audio);
        OnFinished = std::move(finished);
    }
    // Where further sound tracks go; without it, none is decoded. Before a start.
    void SetTrackCallback(TrackSamplesCallback tracks) { OnTrackSamples = std::move(tracks); }
    // Seconds; -1 is the start or the end of the file.
    void SetDecodeRange(double start, double end) {
        rangeStart_ = start;
        rangeEnd_ = end;
    }
    // Whether the next decoding run's pictures are wanted. Where they are not, a back-end may pass
    // them by undecoded while it decodes the sound, and tell how far they reach instead.
    void SetVideoWanted(bool wanted) { videoWanted_ = wanted; }
    // How many threads the next run's picture decoder may take; 0: as many as the library's
    // setting gives it. A back-end that cannot tell its decoder takes its own number.
    void SetVideoThreads(int threads) { videoThreads_ = std::max(0, threads); }
    // Whether the next run's pictures of a source deeper than 8 bits may come as 10-bit ones
    // (PixelFormatI010). A back-end that cannot give them gives 8-bit ones, as it says.
    void SetDeepPictures(bool deep) { deepPictures_ = deep; }
    // Where the pictures passed by in the latest run reach, -1 when none were: known by the end
    // notice.
    double PassedVideoEnd() const { return passedVideoEnd_; }
    const QString& InputPath() const { return inputPath_; }
    // Whether the source is shorter now than when decoding last started: it was cut or replaced
    // while it was read.
    bool SourceShrank() const {
        const int64_t now = FileSizeOf(inputPath_);
        return sourceSize_ >= 0 && now < sourceSize_;
    }

    [[nodiscard]] virtual bool SetVideoStream(int index) = 0;
    [[nodiscard]] virtual bool SetAudioStream(int index) = 0;
    // The sound tracks to decode, counted from 0 among the source's: the first as SetAudioStream
    // chooses it, the others beside it, to the track callback. A back-end that decodes one track
    // takes a list of one.
    [[nodiscard]] virtual bool SetAudioStreams(const std::vector<int>& indexes) {
        return indexes.size() == 1 && SetAudioStream(indexes.front());
    }
    virtual int GetVideoStream() = 0;
    virtual int GetAudioStream() = 0;
    // Starts, or resumes, decoding as fast as it goes.
    [[nodiscard]] virtual bool StartDecode() = 0;
    [[nodiscard]] virtual bool Pause() = 0;
    [[nodiscard]] virtual bool Stop() = 0;
    // Plays in real time; window is the native handle of the preview window, or 0.
    [[nodiscard]] virtual bool StartPreview(uintptr_t window) = 0;
    [[nodiscard]] virtual bool GetPosition(double* seconds) = 0;
    [[nodiscard]] virtual bool SetPosition(double seconds) = 0;
    virtual DecoderState GetState() = 0;
    [[nodiscard]] virtual bool SetVolume(int percent) = 0;
    [[nodiscard]] virtual bool Reserved(int a, int b) = 0;
    // A stopped decoder still waiting in the open of its source (a dead mount) tells nobody of
    // it any more: its end notice is dropped, and it may be destroyed once Opening() is false.
    // False when it is not waiting so (its end notice comes as usual).
    [[nodiscard]] virtual bool AbandonWhileOpening() { return false; }
    virtual bool Opening() const { return false; }

  protected:
    // Notes the size of the source as decoding starts.
    void NoteSourceSize() { sourceSize_ = FileSizeOf(inputPath_); }

    QString inputPath_;
    int64_t sourceSize_ = -1;
    double rangeStart_ = -1;
    double rangeEnd_ = -1;
    bool noAudio_ = false;  // nothing sets it; kept for back-ends that can skip the sound
    bool videoWanted_ = true;
    int videoThreads_ = 0;
    bool deepPictures_ = false;
    std::atomic<double> passedVideoEnd_{-1};
    MediaInfoCallback OnMediaInfo;
    VideoFrameCallback OnVideoFrame;
    AudioSamplesCallback OnAudioSamples;
    FinishedCallback OnFinished;
    TrackSamplesCallback OnTrackSamples;
};

}  // namespace reelcast

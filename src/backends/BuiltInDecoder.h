#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "backends/DecoderBase.h"

namespace reelcast {

// Decodes through libquillon. A conversion's file is opened and started on a thread of its own, so
// that starting returns at once and the decoding begins off the caller's thread.
class BuiltInDecoder : public DecoderBase {
  public:
    using DecoderBase::DecoderBase;
    ~BuiltInDecoder() override;

    [[nodiscard]] bool SetVideoStream(int index) override;
    [[nodiscard]] bool SetAudioStream(int index) override;
    [[nodiscard]] bool SetAudioStreams(const std::vector<int>& indexes) override;
    int GetVideoStream() override { return videoStream_; }
    int GetAudioStream() override { return audioStream_; }
    [[nodiscard]] bool StartDecode() override;
    [[nodiscard]] bool Pause() override;
    [[nodiscard]] bool Stop() override;
    [[nodiscard]] bool StartPreview(uintptr_t window) override;
    [[nodiscard]] bool GetPosition(double* seconds) override;
    [[nodiscard]] bool SetPosition(double seconds) override;
    DecoderState GetState() override;
    [[nodiscard]] bool SetVolume(int percent) override;
    [[nodiscard]] bool Reserved(int a, int b) override;
    [[nodiscard]] bool AbandonWhileOpening() override;
    bool Opening() const override { return opening_; }

  private:
    // Steps 2 to 7 of starting: a fresh decoder for the file, opened and prepared.
    [[nodiscard]] bool OpenDecoder(bool audio, bool video);
    [[nodiscard]] bool OpenAndStart();
    void FreeDecoder();
    void Begin();           // on the starter thread
    void ReleaseStarter();  // waits for the starter thread
    [[nodiscard]] static bool MediaInfoAdapter(void* self, const CodecMediaInfo* info);
    [[nodiscard]] static bool VideoAdapter(void* self, double start, double stop, Picture* picture);
    [[nodiscard]] static bool AudioAdapter(void* self, double start, double stop, uint8_t* data,
                                           int32_t length);
    [[nodiscard]] static bool TrackAdapter(void* self, int32_t track, double start, double stop,
                                           uint8_t* data, int32_t length);
    static void FinishedAdapter(void* self);

    // The decoder is made on the starter thread and used from the caller's.
    std::mutex decoderLock_;
    CodecDecoder* decoder_ = nullptr;
    CodecMediaInfo info_{};
    bool videoPassed_ = false;  // the pictures are read but not decoded
    int videoStream_ = 0;
    int audioStream_ = 0;
    std::vector<int32_t> furtherStreams_;  // decoded beside audioStream_
    std::thread starter_;
    std::atomic<bool> beginAbandoned_{false};  // the starter thread opens nothing
    // Nonzero once Stop is asked: libquillon's reads give up, also during an open on the starter
    // thread, which Stop does not wait for (a file on a dead mount may not answer for minutes).
    int32_t interrupt_ = 0;  // read and written atomically
    std::atomic<bool> opening_{false};
    std::mutex abandonLock_;  // around the end notice of a run that could not start
    bool abandoned_ = false;
};

}  // namespace reelcast

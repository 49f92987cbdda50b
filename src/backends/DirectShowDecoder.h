#pragma once

#include "backends/DecoderBase.h"
#include "ferrule/ferrule.h"

namespace reelcast {

// Decodes through Ferrule, the GStreamer decoding library.
class DirectShowDecoder : public DecoderBase {
  public:
    using DecoderBase::DecoderBase;
    ~DirectShowDecoder() override;

    [[nodiscard]] bool SetVideoStream(int) override { return true; }
    [[nodiscard]] bool SetAudioStream(int) override { return true; }
    int GetVideoStream() override { return 0; }
    int GetAudioStream() override { return 0; }
    [[nodiscard]] bool StartDecode() override;
    [[nodiscard]] bool Pause() override;
    [[nodiscard]] bool Stop() override;
    [[nodiscard]] bool StartPreview(uintptr_t window) override;
    [[nodiscard]] bool GetPosition(double* seconds) override;
    [[nodiscard]] bool SetPosition(double seconds) override;
    DecoderState GetState() override;
    [[nodiscard]] bool SetVolume(int percent) override;
    [[nodiscard]] bool Reserved(int, int) override { return true; }

  private:
    void Release();
    DecoderParameters Parameters(bool decode);
    static void MediaInfoAdapter(void* self, const GraphMediaInfo* info);
    static uint8_t VideoAdapter(void* self, double start, double stop, uint8_t* data,
                                int32_t length);
    static uint8_t AudioAdapter(void* self, double start, double stop, uint8_t* data,
                                int32_t length);
    static void StoppedAdapter(void* self);

    uint32_t handle_ = 0;
    bool previewing_ = false;
    int32_t width_ = 0, height_ = 0, pixelFormat_ = PixelFormatIYUV;
    QByteArray path_;
};

}  // namespace reelcast

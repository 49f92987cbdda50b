#pragma once

#include <algorithm>

#include "backends/DecoderBase.h"
#include "ferrule/ferrule.h"

namespace reelcast {

// Decodes through Ferrule, the GStreamer decoding library.
class DirectShowDecoder : public DecoderBase {
  public:
    using DecoderBase::DecoderBase;
    ~DirectShowDecoder() override;

    [[nodiscard]] bool SetVideoStream(int) override { return true; }
    [[nodiscard]] bool SetAudioStream(int index) override {
        audioStream_ = std::max(0, index);
        return true;
    }
    int GetVideoStream() override { return 0; }
    int GetAudioStream() override { return audioStream_; }
    [[nodiscard]] bool StartDecode() override;
    [[nodiscard]] bool Pause() override;
    [[nodiscard]] bool Stop() override;
    [[nodiscard]] bool StartPreview(uintptr_t window) override;
    [[nodiscard]] bool GetPosition(double* seconds) override;
    [[nodiscard]] bool SetPosition(double seconds) override;
    DecoderState GetState() override;
    [[nodiscard]] bool SetVolume(int percent) override;
    [[nodiscard]] bool Reserved(int, int) override { return true; }

    // What the latest run delivered against what the file holds (ferrule.h tells every field):
    // taken as the run ends, before the end notice, and when a StartDecode cannot open the file.
    // A shortfall (DSShortPictures, DSShortSound) names a stream the file holds that did not come
    // whole, or that no installed decoder reads: another decoder may deliver it.
    const DSDeliveryReport& DeliveryReport() const { return report_; }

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
    int audioStream_ = 0;  // among the sound streams the graph reads
    bool previewing_ = false;
    int32_t width_ = 0, height_ = 0, pixelFormat_ = PixelFormatIYUV;
    QByteArray path_;
    DSDeliveryReport report_{};
};

}  // namespace reelcast

#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>

#include "backends/RealEncoderDllWarper.h"
#include "backends/WM9EncoderDllWarper.h"
#include "engine/FrameGeometry.h"
#include "engine/SourceStreamInfo.h"
#include "quillon/quillon.h"

namespace reelcast {

class TConvertTaskBase;
class TProfile;

// Reading a profile parameter: a missing item, an empty value or "auto" is 0, and so is text
// that is not a number.
double ProfileNumber(const TProfile& profile, const char* key);
int32_t ProfileInteger(const TProfile& profile, const char* key);
QString ProfileText(const TProfile& profile, const char* key);
bool ProfileFlag(const TProfile& profile, const char* key);

// Turns the decoded pictures and sound of one conversion into the output file. Calls are
// serialised: the video and the audio callbacks never enter one encoder at the same moment.
class TEncoderObject {
  public:
    virtual ~TEncoderObject() = default;
    TEncoderObject(const TEncoderObject&) = delete;
    TEncoderObject& operator=(const TEncoderObject&) = delete;

    // Configures the output for the task and its decoded source.
    virtual bool Open(TConvertTaskBase* task, const QString& outputPath,
                      const SourceStreamInfo& source) = 0;
    bool BeginEncode();
    bool EndEncode();
    // Times are seconds in the output.
    bool EncodeVideo(Picture* picture, double start, double stop);
    bool EncodeAudio(uint8_t* data, int length, double start, double stop);
    int64_t GetOutputSize();
    // A new source for the same output (the next item of a merge).
    bool ConfigureSource(const SourceStreamInfo& source, int32_t cropLeft, int32_t cropRight,
                         int32_t cropTop, int32_t cropBottom, uint8_t zoomMode);

  protected:
    TEncoderObject() = default;
    virtual bool DoBegin() = 0;
    virtual bool DoEnd() = 0;
    virtual bool DoVideo(Picture* picture, double start, double stop) = 0;
    virtual bool DoAudio(uint8_t* data, int length, double start, double stop) = 0;
    virtual int64_t DoOutputSize() = 0;
    virtual bool DoConfigureSource(const SourceStreamInfo& source, int32_t cropLeft,
                                   int32_t cropRight, int32_t cropTop, int32_t cropBottom,
                                   uint8_t zoomMode) = 0;

    TConvertTaskBase* task_ = nullptr;
    bool videoOn_ = false, audioOn_ = false;

  private:
    std::mutex lock_;
};

// The encoder of a profile type: 0 libquillon, 1 the Windows Media plug-in, 2 the RealMedia
// plug-in; null for any other type.
std::unique_ptr<TEncoderObject> CreateEncoderObject(uint8_t profileType);

// Output size, margins, pads and aspect of a source against an output frame size.
TFrameGeometry GeometryFor(const SourceStreamInfo& source, int32_t outputWidth,
                           int32_t outputHeight, int32_t cropLeft, int32_t cropRight,
                           int32_t cropTop, int32_t cropBottom, uint8_t zoomMode);

class TFFMPEGEncoderObject : public TEncoderObject {
  public:
    ~TFFMPEGEncoderObject() override;
    bool Open(TConvertTaskBase* task, const QString& outputPath,
              const SourceStreamInfo& source) override;

  protected:
    bool DoBegin() override;
    bool DoEnd() override;
    bool DoVideo(Picture* picture, double start, double stop) override;
    bool DoAudio(uint8_t* data, int length, double start, double stop) override;
    int64_t DoOutputSize() override;
    bool DoConfigureSource(const SourceStreamInfo& source, int32_t cropLeft, int32_t cropRight,
                           int32_t cropTop, int32_t cropBottom, uint8_t zoomMode) override;

  private:
    void Free();
    CodecEncoder* encoder_ = nullptr;
};

// What the two plug-in encoders share: a frame processor to the output size and a resampler to
// the first source's sound.
class TPluginEncoderObject : public TEncoderObject {
  public:
    ~TPluginEncoderObject() override;

  protected:
    bool DoConfigureSource(const SourceStreamInfo& source, int32_t cropLeft, int32_t cropRight,
                           int32_t cropTop, int32_t cropBottom, uint8_t zoomMode) override;
    // The first steps of every plug-in open: streams, frame rate, processor and sound format.
    bool PrepareSource(TConvertTaskBase* task, const SourceStreamInfo& source, double& rate);
    // The processed picture, or null; the resampled (or given) sound.
    const uint8_t* Process(Picture* picture);
    void Resample(uint8_t*& data, int& length);

    FrameProcessor* processor_ = nullptr;
    AudioResampler* resampler_ = nullptr;
    int32_t outputChannels_ = 0, outputRate_ = 0;
    int32_t outputWidth_ = 0, outputHeight_ = 0;
};

class TWMVEncoderObject : public TPluginEncoderObject {
  public:
    explicit TWMVEncoderObject(const char* library = "libwexmoor.so") : wmv_(library) {}
    ~TWMVEncoderObject() override;
    bool Open(TConvertTaskBase* task, const QString& outputPath,
              const SourceStreamInfo& source) override;

  protected:
    bool DoBegin() override;
    bool DoEnd() override;
    bool DoVideo(Picture* picture, double start, double stop) override;
    bool DoAudio(uint8_t* data, int length, double start, double stop) override;
    int64_t DoOutputSize() override;

  private:
    WM9EncoderDllWarper wmv_;
};

class TRealEncoderObject : public TPluginEncoderObject {
  public:
    explicit TRealEncoderObject(const char* library = "librathlin.so") : real_(library) {}
    ~TRealEncoderObject() override;
    bool Open(TConvertTaskBase* task, const QString& outputPath,
              const SourceStreamInfo& source) override;

    // The manual settings the profile gives.
    static RathlinManualSettings ManualSettings(const TProfile& profile, double sourceFrameRate);

  protected:
    bool DoBegin() override;
    bool DoEnd() override;
    bool DoVideo(Picture* picture, double start, double stop) override;
    bool DoAudio(uint8_t* data, int length, double start, double stop) override;
    int64_t DoOutputSize() override;

  private:
    RealEncoderDllWarper real_;
    bool ended_ = true;
};

}  // namespace reelcast

#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "backends/Failure.h"
#include "backends/FrameGeometry.h"
#include "backends/OutputSettings.h"
#include "backends/PieceHandOff.h"
#include "backends/RealEncoderDllWarper.h"
#include "backends/SourceStreamInfo.h"
#include "backends/WM9EncoderDllWarper.h"
#include "profiles/Profile.h"
#include "quillon/quillon.h"

namespace reelcast {

// Turns the decoded pictures and sound of one conversion into the output file. The controller
// opens, feeds and closes it on decoder threads as well as on the main thread; calls are
// serialised, so the video and the audio callbacks never enter one encoder at the same moment.
// Every operation answers false when a step of it failed, and Open fails on any setting its
// back-end refuses.
class TEncoderObject {
  public:
    virtual ~TEncoderObject() = default;
    TEncoderObject(const TEncoderObject&) = delete;
    TEncoderObject& operator=(const TEncoderObject&) = delete;

    // Configures the output from its settings and its decoded source.
    [[nodiscard]] virtual bool Open(const TOutputSettings& settings, const QString& outputPath,
                                    const SourceStreamInfo& source) = 0;
    [[nodiscard]] bool BeginEncode();
    [[nodiscard]] bool EndEncode();
    // Times are seconds in the output.
    [[nodiscard]] bool EncodeVideo(Picture* picture, double start, double stop);
    [[nodiscard]] bool EncodeAudio(uint8_t* data, int length, double start, double stop);
    // Sound of the source's further track (numbered from 1, as SourceStreamInfo's
    // FurtherTracks); an output that holds no such track passes it by.
    [[nodiscard]] bool EncodeTrackAudio(int track, uint8_t* data, int length, double start,
                                        double stop);
    // Chapters of the current output, on its time line; outputs without chapters pass them by.
    [[nodiscard]] bool AddChapters(const std::vector<TChapter>& chapters);
    // An event of the subtitle track at index (among TOutputSettings::Subtitles), on the
    // output's time line; outputs without that track pass it by.
    [[nodiscard]] bool WriteSubtitle(int track, double start, double end, const QByteArray& data);
    int64_t GetOutputSize();
    // Pictures the codec holds back (its look-ahead), whose bytes are still to come; 0 where
    // the encoder cannot tell.
    int HeldPictures();
    // What the output had to change from what was asked, in words ("WMV cannot store 187
    // pictures a second: converted at 30"); empty when nothing.
    QStringList Notes() const { return notes_; }
    // The output's picture rate; 0 before Open or without pictures.
    double FrameRate() const { return videoOn_ ? frameRate_ : 0; }
    // A new source for the same output (the next item of a merge). A source without pictures or
    // without sound leaves what the output had for them.
    [[nodiscard]] bool ConfigureSource(const SourceStreamInfo& source, const TEdges& crop,
                                       TZoomMode zoom);
    // Why the last step that failed did; None when the back-end cannot tell.
    TFailure LastFailure();
    // Carry the output on to `to` seconds with black pictures, or with silence, from where its
    // pictures or its sound end so far: for the parts of a merge that have none of their own.
    [[nodiscard]] bool PadPictures(double to);
    [[nodiscard]] bool PadSound(double to);
    // Completes the output so far and goes on into `outputPath`, its times from 0, without
    // opening the codecs again.
    TContinuation ContinueInto(const QString& outputPath);
    // Held no longer at the latest after EndEncode or a ContinueInto that was possible.
    TPreviousOutput PreviousOutput();
    // The length of the current output, in seconds from its start: pictures that would fall on
    // a frame at or past it are left out. Until the next ContinueInto or Open.
    [[nodiscard]] bool SetOutputEnd(double seconds);

  protected:
    TEncoderObject() = default;
    // Keeps why writing failed, from an errno in either sign; 0 keeps nothing.
    void NoteWriteError(int error);
    // Keeps failure when it is set.
    void KeepFailure(const TFailure& failure);
    // False, with the reason kept, when the profile holds something that may not be used.
    [[nodiscard]] bool RefuseUnusable(const TProfile& profile);
    [[nodiscard]] virtual bool DoBegin() = 0;
    [[nodiscard]] virtual bool DoEnd() = 0;
    [[nodiscard]] virtual bool DoVideo(Picture* picture, double start, double stop) = 0;
    [[nodiscard]] virtual bool DoAudio(uint8_t* data, int length, double start, double stop) = 0;
    // Outputs of one sound track hold no further one.
    [[nodiscard]] virtual bool DoTrackAudio(int /*track*/, uint8_t* /*data*/, int /*length*/,
                                            double /*start*/) {
        return true;
    }
    [[nodiscard]] virtual bool DoChapter(const TChapter& /*chapter*/) { return true; }
    [[nodiscard]] virtual bool DoSubtitle(int /*track*/, double /*start*/, double /*end*/,
                                          const QByteArray& /*data*/) {
        return true;
    }
    virtual int64_t DoOutputSize() = 0;
    virtual int DoHeldPictures() { return 0; }
    [[nodiscard]] virtual bool DoConfigureSource(const SourceStreamInfo& source, const TEdges& crop,
                                                 TZoomMode zoom) = 0;
    virtual TContinuation DoContinueInto(const QString&) { return TContinuation::NotPossible; }
    virtual TPreviousOutput DoPreviousOutput() { return TPreviousOutput::Complete; }
    [[nodiscard]] virtual bool DoSetOutputEnd(double) { return true; }

    // What the pictures and the sound handed over look like now, and the output's frame rate;
    // set by Open and ConfigureSource.
    void NoteSource(const SourceStreamInfo& source);

    TOutputSettings settings_;
    QString outputPath_;
    bool videoOn_ = false, audioOn_ = false;
    TFailure failure_;
    QStringList notes_;
    double frameRate_ = 0;

  private:
    std::mutex lock_;
    SourceStreamInfo pictureSource_, soundSource_;
    double videoEnd_ = 0, audioEnd_ = 0;  // on the output's time line
};

// The encoder of a profile type: libquillon, the Windows Media plug-in or the RealMedia plug-in;
// null for a type outside the enumeration.
std::unique_ptr<TEncoderObject> CreateEncoderObject(TProfileType profileType);

// How many threads the source's picture decoder should take beside the profile's encoder
// (DecoderBase::SetVideoThreads); 0: as many as the machine has.
int DecoderThreadsBeside(const TProfile& profile);

// Output size, margins, pads and aspect of a source against an output frame size; outputAspect
// is the pixel aspect the output has already, or must have (unknown: the geometry chooses).
TFrameGeometry GeometryFor(const SourceStreamInfo& source, int32_t outputWidth,
                           int32_t outputHeight, const TEdges& crop, TZoomMode zoom,
                           TRatio outputAspect = {});

// A look as libquillon takes it.
PictureLook CodecLookOf(const TPictureLook& look);

// The field order the output weaves the source's pictures from (libquillon's SetDeinterlace):
// progressive where they are to stay as they are.
uint8_t FieldOrderToWeave(TDeinterlace choice, const SourceStreamInfo& source);

class TFFMPEGEncoderObject : public TEncoderObject {
  public:
    ~TFFMPEGEncoderObject() override;
    [[nodiscard]] bool Open(const TOutputSettings& settings, const QString& outputPath,
                            const SourceStreamInfo& source) override;

  protected:
    [[nodiscard]] bool DoBegin() override;
    [[nodiscard]] bool DoEnd() override;
    [[nodiscard]] bool DoVideo(Picture* picture, double start, double stop) override;
    [[nodiscard]] bool DoAudio(uint8_t* data, int length, double start, double stop) override;
    [[nodiscard]] bool DoTrackAudio(int track, uint8_t* data, int length, double start) override;
    [[nodiscard]] bool DoChapter(const TChapter& chapter) override;
    [[nodiscard]] bool DoSubtitle(int track, double start, double end,
                                  const QByteArray& data) override;
    int64_t DoOutputSize() override;
    int DoHeldPictures() override;
    [[nodiscard]] bool DoConfigureSource(const SourceStreamInfo& source, const TEdges& crop,
                                         TZoomMode zoom) override;
    TContinuation DoContinueInto(const QString& outputPath) override;
    TPreviousOutput DoPreviousOutput() override;
    [[nodiscard]] bool DoSetOutputEnd(double seconds) override;

  private:
    void Free();
    // Keeps the encoder's reason for a failed step; the encoder may be freed right after.
    void NoteFailure();
    CodecEncoder* encoder_ = nullptr;
    int tracks_ = 0;                   // further sound tracks the output holds
    std::vector<int> subtitleTracks_;  // of each asked subtitle track, the output's; -1 none
    TPreviousOutput previous_ = TPreviousOutput::Complete;  // as the freed encoder left it
    TPictureLook outputLook_;
};

// What the two plug-in encoders share: a frame processor to the output size and a resampler to
// the first source's sound.
class TPluginEncoderObject : public TEncoderObject {
  public:
    ~TPluginEncoderObject() override;

  protected:
    [[nodiscard]] bool DoConfigureSource(const SourceStreamInfo& source, const TEdges& crop,
                                         TZoomMode zoom) override;
    // The first steps of every plug-in open: streams, frame rate, processor and sound format.
    [[nodiscard]] bool PrepareSource(const TOutputSettings& settings,
                                     const SourceStreamInfo& source, double& rate);
    // The processed picture, or null; the resampled (or given) sound.
    const uint8_t* Process(Picture* picture);
    void Resample(uint8_t*& data, int& length);

    // What the plug-in's codec can store.
    struct TLimits {
        const char* Name;
        int32_t LeastSide, MostSide;
        double MostRate;
        double RateInstead;  // where the source's is above MostRate
    };
    virtual TLimits Limits() const = 0;

    FrameProcessor* processor_ = nullptr;
    AudioResampler* resampler_ = nullptr;
    int32_t outputChannels_ = 0, outputRate_ = 0;
    int32_t outputWidth_ = 0, outputHeight_ = 0;
};

class TWMVEncoderObject : public TPluginEncoderObject {
  public:
    explicit TWMVEncoderObject(const char* library = "libwexmoor.so") : wmv_(library) {}
    ~TWMVEncoderObject() override;
    [[nodiscard]] bool Open(const TOutputSettings& settings, const QString& outputPath,
                            const SourceStreamInfo& source) override;

  protected:
    TLimits Limits() const override { return {"WMV", 16, 4096, 120, 30}; }
    [[nodiscard]] bool DoBegin() override;
    [[nodiscard]] bool DoEnd() override;
    [[nodiscard]] bool DoVideo(Picture* picture, double start, double stop) override;
    [[nodiscard]] bool DoAudio(uint8_t* data, int length, double start, double stop) override;
    int64_t DoOutputSize() override;
    TContinuation DoContinueInto(const QString& outputPath) override;
    TPreviousOutput DoPreviousOutput() override;
    [[nodiscard]] bool DoSetOutputEnd(double seconds) override;

  private:
    // What a failed call of the plug-in says about itself.
    [[nodiscard]] bool Checked(bool ok);
    WM9EncoderDllWarper wmv_;
};

class TRealEncoderObject : public TPluginEncoderObject {
  public:
    explicit TRealEncoderObject(const char* library = "librathlin.so") : real_(library) {}
    ~TRealEncoderObject() override;
    [[nodiscard]] bool Open(const TOutputSettings& settings, const QString& outputPath,
                            const SourceStreamInfo& source) override;

    // The manual settings the profile gives.
    static RathlinManualSettings ManualSettings(const TProfile& profile, double sourceFrameRate);

  protected:
    TLimits Limits() const override { return {"RealVideo", 16, 4096, 120, 30}; }
    [[nodiscard]] bool DoBegin() override;
    [[nodiscard]] bool DoEnd() override;
    [[nodiscard]] bool DoVideo(Picture* picture, double start, double stop) override;
    [[nodiscard]] bool DoAudio(uint8_t* data, int length, double start, double stop) override;
    int64_t DoOutputSize() override;
    TContinuation DoContinueInto(const QString& outputPath) override;
    TPreviousOutput DoPreviousOutput() override;
    [[nodiscard]] bool DoSetOutputEnd(double seconds) override;

  private:
    [[nodiscard]] bool Checked(bool ok);
    RealEncoderDllWarper real_;
    bool ended_ = true;
};

// Whether the profile's picture encoder can spend a bit rate in two passes: the first learns
// where the pictures need it, the second spends it so.
bool EncodesInTwoPasses(const TProfile& profile);

}  // namespace reelcast

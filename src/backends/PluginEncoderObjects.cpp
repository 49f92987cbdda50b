// The Windows Media and RealMedia encoder objects: they scale pictures to the output size and
// resample sound to the first source's format before handing both to their plug-in.
#include <QByteArray>
#include <algorithm>
#include <cmath>

#include "backends/EncoderObject.h"
#include "profiles/Profile.h"
#include "profiles/ProfileRules.h"

namespace reelcast {

// The processor and the resampler are raw pointers owned by this object: DoConfigureSource creates
// and replaces them, and the last pair is released here.
TPluginEncoderObject::~TPluginEncoderObject() {
    quillon_free_frame_processor(processor_);
    quillon_free_audio_resampler(resampler_);
}

// Fits one source to the output: builds the sound resampler, if one is needed, and a fresh picture
// processor. PrepareSource runs it for the first source. On a later one it keeps the output's
// picture size and sound format, so the plug-in sees no change. False means a step failed and the
// source must not be fed in.
bool TPluginEncoderObject::DoConfigureSource(const SourceStreamInfo& source, const TEdges& crop,
                                             TZoomMode zoom) {
    NoteSource(source);
    // A source without sound keeps the sound format the output has; one with sound is resampled
    // to it.
    if (source.HasAudio()) {
        quillon_free_audio_resampler(resampler_);
        // Null tells Resample to pass sound through untouched. It has to be reset here because no
        // new resampler is made when the formats match, and the freed pointer would otherwise stay
        // in use.
        resampler_ = nullptr;
        // Zero channels or rate means no output format is fixed yet, so the source's own sound
        // sets it. With an output fixed at 2 channels and 44100 Hz, a 48000 Hz stereo source gets
        // a resampler, while another 44100 Hz stereo source gets none.
        if (outputChannels_ && outputRate_ &&
            (outputChannels_ != source.Channels || outputRate_ != source.SampleRate)) {
            resampler_ = quillon_create_audio_resampler();
            if (!resampler_ ||
                resampler_->ops->Configure(resampler_, source.Channels, source.SampleRate,
                                           outputChannels_, outputRate_) != 0)
                return false;
        }
    }
    if (!source.HasVideo())
        return true;  // no pictures to process: the output keeps its processor
    int32_t width = 0, height = 0;
    // An existing processor holds the size the output already has, which may differ from the
    // profile's after the limits below were applied. It must be read before the processor is
    // freed. The profile's frame size counts only while there is no processor.
    if (processor_) {
        width = processor_->ops->OutputWidth(processor_);
        height = processor_->ops->OutputHeight(processor_);
        quillon_free_frame_processor(processor_);
        processor_ = nullptr;
    } else if (settings_.Profile) {
        settings_.Profile->GetFrameSize(width, height);
    }
    processor_ = quillon_create_frame_processor();
    if (!processor_)
        return false;
    // These outputs carry no pixel aspect of their own: square pixels, and the colour players
    // assume for the output's size.
    TFrameGeometry g = GeometryFor(source, width, height, crop, zoom, TRatio{1, 1});
    if (g.Empty())
        return false;
    // A size the codec cannot store is scaled, in its shape, to the nearest it can.
    const TLimits limits = Limits();
    const int32_t least = std::min(g.OutputWidth, g.OutputHeight);
    const int32_t most = std::max(g.OutputWidth, g.OutputHeight);
    // The short side is tested against the lower limit and the long side against the upper one, so
    // a single factor brings both sides into range. Where both limits are broken, the lower one
    // sets the factor and the clamp in side() cuts the long side, which then changes the shape.
    if (least < limits.LeastSide || most > limits.MostSide) {
        const double k = least < limits.LeastSide ? double(limits.LeastSide) / least
                                                  : double(limits.MostSide) / most;
        auto side = [&](int32_t v) {
            // Rounds up to a multiple of 4, then clamps. For example, with a MostSide of 1000,
            // pictures of 2000x1010 give k = 0.5: 2000 becomes 1000, and 1010 becomes 505, then
            // 508. The upper bound is itself rounded down to a multiple of 4, so clamping there
            // keeps the side divisible by 4.
            const auto scaled = static_cast<int32_t>(std::ceil(v * k / 4) * 4);
            return std::clamp(scaled, limits.LeastSide, limits.MostSide / 4 * 4);
        };
        const int32_t w = side(g.OutputWidth), h = side(g.OutputHeight);
        notes_ << QStringLiteral("%1 cannot store pictures of %2x%3: converted at %4x%5")
                      .arg(QString::fromLatin1(limits.Name))
                      .arg(g.OutputWidth)
                      .arg(g.OutputHeight)
                      .arg(w)
                      .arg(h);
        // Margins and pads were worked out for the refused size, so the whole geometry is computed
        // again for the new one.
        g = GeometryFor(source, w, h, crop, zoom, TRatio{1, 1});
        if (g.Empty())
            return false;
    }
    // An empty look specifies no colour, so OutputColourFor decides by size alone: 1280x720 gets
    // BT.709 throughout, while 720x576 gets the BT.470BG primaries with the SMPTE 170M matrix and
    // transfer. The source's own colour still reaches the processor through the input look.
    TPictureLook output = OutputColourFor(TPictureLook{}, g.OutputWidth, g.OutputHeight);
    output.Aspect = TRatio{1, 1};
    const PictureLook in = CodecLookOf(source.Look), out = CodecLookOf(output);
    // Each of these calls answers 0 for success, and the first that does not stops the chain and
    // fails the source.
    return processor_->ops->SetLook(processor_, &in, &out) == 0 &&
           processor_->ops->SetDeinterlace(processor_,
                                           FieldOrderToWeave(settings_.Deinterlace, source)) == 0 &&
           processor_->ops->Configure(processor_, g.OutputWidth, g.OutputHeight, source.Width,
                                      source.Height, source.PixelFormat, g.KeepAspect,
                                      g.SourceMargins.Left, g.SourceMargins.Right,
                                      g.SourceMargins.Top, g.SourceMargins.Bottom, g.Pads.Left,
                                      g.Pads.Right, g.Pads.Top, g.Pads.Bottom) == 0;
}

// The part of Open both encoders share: it settles rate, streams, picture size and sound format,
// which the plug-in's input parameters are then filled from. The rate goes back through the
// reference as well as into frameRate_.
bool TPluginEncoderObject::PrepareSource(const TOutputSettings& settings,
                                         const SourceStreamInfo& source, double& rate) {
    // Stored first because DoConfigureSource reads the profile and the deinterlace choice from
    // settings_. The copy holds just a pointer to the profile, which therefore has to outlive this
    // object's use of it.
    settings_ = settings;
    const TProfile& p = *settings.Profile;
    if (!RefuseUnusable(p))
        return false;
    // A profile rate of 0 means the source's own rate is kept.
    rate = ProfileNumber(p, "r");
    if (rate == 0)
        rate = source.FrameRate;
    videoOn_ = !ProfileFlag(p, "vn") && source.HasVideo();
    // Cleared before the rate check and DoConfigureSource, as both may add notes about this
    // output.
    notes_.clear();
    const TLimits limits = Limits();
    // The unrounded rate is compared, but the note shows it rounded: 59.94 reads as 60. The
    // replacement is RateInstead, not the limit itself.
    if (videoOn_ && rate > limits.MostRate) {
        notes_ << QStringLiteral("%1 cannot store %2 pictures a second: converted at %3")
                      .arg(QString::fromLatin1(limits.Name))
                      .arg(std::lround(rate))
                      .arg(limits.RateInstead);
        rate = limits.RateInstead;
    }
    frameRate_ = rate;
    audioOn_ = !ProfileFlag(p, "an") && source.HasAudio();
    // Has to come before the output's sound format is recorded below: with that format still zero,
    // the first source is not resampled.
    if (!DoConfigureSource(source, settings.Crop, settings.Zoom))
        return false;
    // The size is taken from the processor, not the profile, since the codec's limits may have
    // changed it. Without a processor the stored size stays as it was.
    if (processor_) {
        outputWidth_ = processor_->ops->OutputWidth(processor_);
        outputHeight_ = processor_->ops->OutputHeight(processor_);
    }
    // Later sources are resampled to the first one's sound.
    outputChannels_ = source.Channels;
    outputRate_ = source.SampleRate;
    return true;
}

// Runs a picture through the processor and returns its output buffer, which belongs to the
// processor and is not for the caller to free. Null means there is no processor or it refused the
// picture. Here a nonzero answer is success, the reverse of Configure and SetLook.
const uint8_t* TPluginEncoderObject::Process(Picture* picture) {
    if (!processor_ || !processor_->ops->Process(processor_, picture))
        return nullptr;
    return processor_->ops->Output(processor_)->data;
}

// Redirects the caller's pointer and length to the resampler's own buffer. Without a resampler
// both stay as they are.
void TPluginEncoderObject::Resample(uint8_t*& data, int& length) {
    if (!resampler_)
        return;
    // The input pointer is needed for this call, so it may be replaced only afterwards.
    length = resampler_->ops->Resample(resampler_, data, length);
    data = resampler_->ops->OutputBuffer(resampler_);
}

namespace {

// The first index whose GUID text equals the profile's, 0 when none does.
template <typename GuidOf>
int IndexOfGuid(int count, const QString& wanted, GuidOf guidOf) {
    // The comparison is exact, including case. A result of 0 is also what a match on the first
    // entry gives, so an unknown GUID selects the first codec and the caller cannot tell the two
    // apart.
    for (int i = 0; i < count; ++i)
        if (guidOf(i) == wanted)
            return i;
    return 0;
}

// Treats 0 as "not set", so a profile cannot ask for a real 0 through this; negative values pass
// unchanged.
int OrDefault(int value, int fallback) {
    return value == 0 ? fallback : value;
}

TFailure PluginFailure(const QString& library, const QString& problem) {
    TFailure f;
    f.Kind = TFailureKind::PluginUnavailable;
    f.Subject = library;
    f.Why = problem;
    return f;
}

}  // namespace

// ---- Windows Media ----

TWMVEncoderObject::~TWMVEncoderObject() {
    // Only to free the plug-in's encoder: an output not ended before is discarded.
    static_cast<void>(wmv_.EndEncoding());
}

// Wraps the result of a plug-in call made while encoding: a failure is kept together with the file
// outputPath_ names at that moment, so that path must be current before this runs.
bool TWMVEncoderObject::Checked(bool ok) {
    if (!ok)
        KeepFailure(wmv_.WriteFailure(outputPath_));
    return ok;
}

bool TWMVEncoderObject::Open(const TOutputSettings& settings, const QString& outputPath,
                             const SourceStreamInfo& source) {
    outputPath_ = outputPath;
    failure_ = {};
    if (!wmv_.AllFound()) {
        failure_ = PluginFailure(wmv_.LibraryName(), wmv_.Problem());
        return false;
    }
    const TProfile& p = *settings.Profile;
    double rate = 0;
    if (!PrepareSource(settings, source, rate))
        return false;

    // Every setting the plug-in refuses fails the open. Picture settings matter only with
    // pictures: an output without them has no size or rate to give.
    bool ok = wmv_.SetUseSMPTEStream(ProfileFlag(p, "usesmpte")) &&
              wmv_.SetLanguage(ProfileInteger(p, "lang")) && wmv_.SetAudioUseUncompressed(false);
    // The profile names its codec by GUID while the plug-in selects by index, hence the search. It
    // runs even after an earlier refusal, but its result is then unused.
    const int audioCodec = IndexOfGuid(wmv_.GetAudioCodecCount(), ProfileText(p, "acodec"),
                                       [this](int i) { return wmv_.GetAudioCodecGUID(i); });
    ok = ok && wmv_.SetAudioCodecAndFormat(audioCodec, ProfileInteger(p, "aformat")) &&
         wmv_.SetAudioBufferWindow(OrDefault(ProfileInteger(p, "abufwin"), 3000)) &&
         wmv_.SetVideoUseUncompressed(false);
    const int videoCodec = IndexOfGuid(wmv_.GetVideoCodecCount(), ProfileText(p, "vcodec"),
                                       [this](int i) { return wmv_.GetVideoCodecGUID(i); });
    ok = ok && wmv_.SetVideoCodec(videoCodec);
    // Any positive vbrmode just switches variable bit rate on. The number itself is not passed
    // along: a vbrmode of 3 still ends in SetVideoVBRMode(1).
    const bool vbr = ProfileNumber(p, "vbrmode") > 0;
    const int32_t bitrate = ProfileBitrate(p, "b");
    ok = ok && wmv_.SetVideoUseVBR(vbr);
    if (vbr) {
        ok = ok && wmv_.SetVideoVBRMode(1) &&
             wmv_.SetVideoQuality(OrDefault(ProfileInteger(p, "quality"), 90)) &&
             wmv_.SetVideoBitrate(bitrate) &&
             wmv_.SetVideoVBRQuality(OrDefault(ProfileInteger(p, "vbrquality"), 90)) &&
             wmv_.SetVideoVBRMaxBitrate(0) && wmv_.SetVideoVBRMaxBuffer(0);
    } else {
        // At constant bit rate a quality of 0 is handed over as it is, whereas the variable branch
        // turns it into 90.
        ok = ok && wmv_.SetVideoVBRMode(0) && wmv_.SetVideoQuality(ProfileInteger(p, "quality")) &&
             wmv_.SetVideoBitrate(bitrate);
    }
    ok = ok && wmv_.SetVideoBufferWindow(OrDefault(ProfileInteger(p, "vbufwin"), 3000)) &&
         (!videoOn_ || wmv_.SetVideoFPS(rate)) &&
         wmv_.SetVideoSecsKeyframe(ProfileInteger(p, "secskeyframe"));
    if (ok && ProfileFlag(p, "usesystemprofile")) {
        // Names are compared without surrounding spaces. When none matches, index stays 0 and the
        // plug-in's first system profile is used.
        const QString wanted = ProfileText(p, "profilename").trimmed();
        int index = 0;
        for (int i = 0; i < wmv_.GetUseSystemProfileCount(); ++i)
            if (wmv_.GetUseSystemProfileName(i).trimmed() == wanted) {
                index = i;
                break;
            }
        ok = wmv_.SetUseSystemProfile(true, index);
    }
    if (videoOn_)
        ok = ok && wmv_.SetVideoWidth(outputWidth_) && wmv_.SetVideoHeight(outputHeight_);
    // The plug-in always receives IYUV pictures of the output size.
    ok = ok && wmv_.SetInputParms(videoOn_, audioOn_, outputWidth_, outputHeight_, rate,
                                  PixelFormatIYUV, outputRate_, outputChannels_);
    const TMetadata& m = settings.Metadata;
    // The destination is set up only after every setting was accepted, so a refused setting ends
    // the open before the plug-in is given the path.
    return ok && wmv_.SetupDestinationFile(outputPath) &&
           wmv_.SetVideoTag(m.Title, m.Author, m.Rights, m.Comment, QString());
}

bool TWMVEncoderObject::DoBegin() {
    return Checked(wmv_.BeginEncoding());
}
bool TWMVEncoderObject::DoEnd() {
    return Checked(wmv_.EndEncoding());
}

bool TWMVEncoderObject::DoVideo(Picture* picture, double start, double) {
    // Null data fails the picture before the plug-in is called. The plug-in takes a start time
    // only, so the stop time goes unused.
    const uint8_t* data = Process(picture);
    return data && Checked(wmv_.EncodeVideoSample(data, start));
}

bool TWMVEncoderObject::DoAudio(uint8_t* data, int length, double start, double) {
    Resample(data, length);
    return Checked(wmv_.EncodeAudioSample(data, length, start));
}

int64_t TWMVEncoderObject::DoOutputSize() {
    return wmv_.GetOutputSize();
}

TContinuation TWMVEncoderObject::DoContinueInto(const QString& outputPath) {
    const TContinuation c = wmv_.ContinueEncoding(outputPath);
    // The path moves on before any failure is recorded, so the failure names the right file: the
    // new one for BeginFailed, the old one for EndFailed. NotPossible changes nothing, and the
    // encoder stays on its current file.
    if (c == TContinuation::Continued || c == TContinuation::BeginFailed)
        outputPath_ = outputPath;
    if (c == TContinuation::EndFailed || c == TContinuation::BeginFailed)
        KeepFailure(wmv_.WriteFailure(outputPath_));
    return c;
}

TPreviousOutput TWMVEncoderObject::DoPreviousOutput() {
    return wmv_.PreviousFile();
}

bool TWMVEncoderObject::DoSetOutputEnd(double seconds) {
    return wmv_.SetFileEnd(seconds);
}

// ---- RealMedia ----

TRealEncoderObject::~TRealEncoderObject() {
    // ended_ keeps the plug-in's encoder from being ended twice, after DoEnd or after a failed
    // hand-over in DoContinueInto.
    if (!ended_) {
        ended_ = true;
        // Only to free the plug-in's encoder: an output not ended before is discarded.
        static_cast<void>(real_.EndEncoding());
    }
}

// Translates the profile into the plug-in's manual settings, used when the profile selects no
// preset.
RathlinManualSettings TRealEncoderObject::ManualSettings(const TProfile& p, double sourceRate) {
    RathlinManualSettings m{};
    const bool vbr = ProfileNumber(p, "vbr") != 0;
    m.vbr = vbr ? 1 : 0;
    const int32_t codec = ProfileInteger(p, "vcodec");
    // The profile's codec numbers run opposite to the plug-in's: 0 becomes 2, 1 stays 1, and any
    // other value becomes 0.
    m.video_codec = codec == 0 ? 2 : codec == 1 ? 1 : 0;
    m.noise_reduction = ProfileInteger(p, "noisereduction");
    const double rate = ProfileNumber(p, "r");
    m.frame_rate = rate == 0 ? sourceRate : rate;
    const int32_t vbrMode = ProfileInteger(p, "vbrmode");
    if (vbr)
        m.vbr_mode = vbrMode;
    // The plug-in's rates are in thousands, and the division drops the remainder: 1500999 becomes
    // 1500.
    const int32_t bitrate = ProfileBitrate(p, "b") / 1000;
    m.bitrate = bitrate;
    // At constant bit rate the maximum and average equal the bit rate and quality is 0. At
    // variable rate the maximum is realmaxrate; vbrmode 0 then takes the average from realavgrate
    // with a fixed quality of 90, while other modes use the bit rate as average and the profile's
    // quality.
    m.max_bitrate = vbr ? ProfileInteger(p, "realmaxrate") : bitrate;
    m.avg_bitrate = !vbr ? bitrate : vbrMode != 0 ? bitrate : ProfileInteger(p, "realavgrate");
    m.quality = !vbr ? 0 : vbrMode != 0 ? ProfileInteger(p, "quality") : 90;
    m.audio_codec = ProfileInteger(p, "acodec");
    m.max_startup_latency = ProfileNumber(p, "maxstartuplatency");
    m.keyframe_interval = ProfileNumber(p, "g");
    m.complexity = ProfileInteger(p, "complexity");
    m.black_level_prefilter = ProfileFlag(p, "blacklevelprefilter");
    m.audio_limiter = ProfileFlag(p, "audiolimiter");
    return m;
}

bool TRealEncoderObject::Checked(bool ok) {
    if (!ok)
        KeepFailure(real_.WriteFailure(outputPath_));
    return ok;
}

bool TRealEncoderObject::Open(const TOutputSettings& settings, const QString& outputPath,
                              const SourceStreamInfo& source) {
    outputPath_ = outputPath;
    failure_ = {};
    if (!real_.AllFound()) {
        failure_ = PluginFailure(real_.LibraryName(), real_.Problem());
        return false;
    }
    const TProfile& p = *settings.Profile;
    double rate = 0;
    if (!PrepareSource(settings, source, rate))
        return false;
    // The handle comes first because the calls after it set up the encoder it stands for. The
    // size, rate and sound format are those PrepareSource settled.
    if (!real_.CreateHandle() ||
        !real_.SetInputParms(videoOn_, audioOn_, outputWidth_, outputHeight_, rate, PixelFormatIYUV,
                             outputRate_, outputChannels_))
        return false;
    if (!real_.SetupDestinationFile(outputPath))
        return false;
    if (!real_.SetupMediaProfile(ProfileInteger(p, "vmode"), ProfileInteger(p, "amode")))
        return false;
    const bool manual = ProfileInteger(p, "usepreset") == 0;
    if (!real_.SetParamsMode(manual))
        return false;
    // Manual settings and a preset exclude each other: a usepreset of 0 sends the full set,
    // anything else a list holding one preset number.
    if (manual) {
        if (!real_.SetManualSettingsParams(ManualSettings(p, source.FrameRate)))
            return false;
    } else if (!real_.SetupAudiences({ProfileInteger(p, "preset")})) {
        return false;
    }
    if (!real_.SetUse2Pass(false))
        return false;
    const TMetadata& m = settings.Metadata;
    return real_.SetupTag(m.Title, m.Author, m.Rights, m.Comment, QString());
}

bool TRealEncoderObject::DoBegin() {
    if (!Checked(real_.BeginEncoding()))
        return false;
    // Cleared only once the plug-in has begun; from here on DoEnd or the destructor has an encoder
    // to end.
    ended_ = false;
    return true;
}

// May be called again: later calls return true without reaching the plug-in, even if the first one
// failed.
bool TRealEncoderObject::DoEnd() {
    if (ended_)
        return true;
    // Set before the call, so a failed end is not tried again by the destructor.
    ended_ = true;
    return Checked(real_.EndEncoding());
}

bool TRealEncoderObject::DoVideo(Picture* picture, double start, double stop) {
    const uint8_t* data = Process(picture);
    return data && Checked(real_.EncodeVideoSample(data, start, stop));
}

bool TRealEncoderObject::DoAudio(uint8_t* data, int length, double start, double stop) {
    Resample(data, length);
    return Checked(real_.EncodeAudioSample(data, length, start, stop));
}

int64_t TRealEncoderObject::DoOutputSize() {
    return real_.GetOutputSize();
}

TContinuation TRealEncoderObject::DoContinueInto(const QString& outputPath) {
    const TContinuation c = real_.ContinueEncoding(outputPath);
    if (c == TContinuation::Continued || c == TContinuation::BeginFailed)
        outputPath_ = outputPath;
    // After either failure the plug-in's encoder is gone, so ended_ makes a later DoEnd and the
    // destructor leave it alone. After Continued or NotPossible it still runs and has to be ended
    // as usual.
    if (c == TContinuation::EndFailed || c == TContinuation::BeginFailed) {
        ended_ = true;  // the plug-in ended its encoder
        KeepFailure(real_.WriteFailure(outputPath_));
    }
    return c;
}

TPreviousOutput TRealEncoderObject::DoPreviousOutput() {
    return real_.PreviousFile();
}

bool TRealEncoderObject::DoSetOutputEnd(double seconds) {
    return real_.SetFileEnd(seconds);
}

}  // namespace reelcast

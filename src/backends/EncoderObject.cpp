#include "backends/EncoderObject.h"

#include <cmath>

namespace reelcast {

TFrameGeometry GeometryFor(const SourceStreamInfo& source, int32_t outputWidth,
                           int32_t outputHeight, const TEdges& crop, TZoomMode zoom) {
    TFrameGeometry g;
    g.SetSourceSize(source.Width, source.Height);
    g.SetOutputSize(outputWidth, outputHeight);
    g.SetCrop(crop);
    g.SetMode(zoom);
    g.ComputeGeometry();
    return g;
}

bool TEncoderObject::BeginEncode() {
    std::lock_guard lock(lock_);
    return DoBegin();
}

bool TEncoderObject::EndEncode() {
    std::lock_guard lock(lock_);
    return DoEnd();
}

// A stream the output does not hold (an audio-only profile, say) is passed by, not refused.
bool TEncoderObject::EncodeVideo(Picture* picture, double start, double stop) {
    std::lock_guard lock(lock_);
    return !videoOn_ || DoVideo(picture, start, stop);
}

bool TEncoderObject::EncodeAudio(uint8_t* data, int length, double start, double stop) {
    std::lock_guard lock(lock_);
    return !audioOn_ || DoAudio(data, length, start, stop);
}

TFailure TEncoderObject::LastFailure() {
    std::lock_guard lock(lock_);
    return failure_;
}

void TEncoderObject::NoteWriteError(int error) {
    const TFailure f = OutputFailure(error, outputPath_);
    if (f.IsSet())
        failure_ = f;
}

int64_t TEncoderObject::GetOutputSize() {
    std::lock_guard lock(lock_);
    return DoOutputSize();
}

bool TEncoderObject::ConfigureSource(const SourceStreamInfo& source, const TEdges& crop,
                                     TZoomMode zoom) {
    std::lock_guard lock(lock_);
    return DoConfigureSource(source, crop, zoom);
}

std::unique_ptr<TEncoderObject> CreateEncoderObject(TProfileType profileType) {
    switch (profileType) {
        case TProfileType::AVCodec:
            return std::make_unique<TFFMPEGEncoderObject>();
        case TProfileType::WMV:
            return std::make_unique<TWMVEncoderObject>();
        case TProfileType::Real:
            return std::make_unique<TRealEncoderObject>();
    }
    return nullptr;
}

// ---- libquillon ----

namespace {

// Keys the encoder object reads itself; every other one is handed to the codec.
bool OwnKey(const QString& key) {
    static const char* const kOwn[] = {"s",  "aspect", "bufsize", "b",      "ab",    "r",
                                       "ar", "ac",     "f",       "vcodec", "acodec"};
    for (const char* own : kOwn)
        if (key == QLatin1String(own))
            return true;
    return false;
}

}  // namespace

TFFMPEGEncoderObject::~TFFMPEGEncoderObject() {
    Free();
}

void TFFMPEGEncoderObject::NoteFailure() {
    if (encoder_)
        NoteWriteError(encoder_->ops->LastError(encoder_));
}

void TFFMPEGEncoderObject::Free() {
    if (!encoder_)
        return;
    encoder_->ops->End(encoder_);
    quillon_free_encoder(encoder_);
    encoder_ = nullptr;
}

bool TFFMPEGEncoderObject::Open(const TOutputSettings& settings, const QString& outputPath,
                                const SourceStreamInfo& source) {
    settings_ = settings;
    outputPath_ = outputPath;
    failure_ = {};
    const TProfile& p = *settings.Profile;
    Free();
    encoder_ = quillon_create_encoder(outputPath.toUtf8().constData());
    if (!encoder_)
        return false;
    int32_t width = 0, height = 0;
    p.GetFrameSize(width, height);
    const TFrameGeometry g = GeometryFor(source, width, height, settings.Crop, settings.Zoom);
    // Streams the source does not have cannot be written.
    videoOn_ = !ProfileFlag(p, "vn") && source.Width > 0 && source.Height > 0;
    audioOn_ = !ProfileFlag(p, "an") && source.SampleRate > 0 && source.Channels > 0;
    CodecEncoder* e = encoder_;
    bool ok = e->ops->SetFormat(e, p.Format.toUtf8().constData()) == 0;
    if (ok && g.KeepAspect)
        ok = e->ops->SetOption(e, "fix_aspect_ratio", "1") == 0;
    if (ok && videoOn_) {
        if (g.Empty())
            ok = false;
        double rate = ProfileNumber(p, "r");
        if (rate == 0)
            rate = source.FrameRate;
        const auto bitrate = static_cast<int32_t>(ProfileNumber(p, "b") * 1000);
        ok = ok &&
             e->ops->SetVideo(e, g.OutputWidth, g.OutputHeight, bitrate, rate, source.Width,
                              source.Height, source.PixelFormat, g.SourceMargins.Left,
                              g.SourceMargins.Right, g.SourceMargins.Top, g.SourceMargins.Bottom,
                              g.Pads.Left, g.Pads.Right, g.Pads.Top, g.Pads.Bottom) == 0 &&
             e->ops->SetVideoCodec(e, ProfileText(p, "vcodec").toUtf8().constData()) == 0;
    }
    if (ok && audioOn_) {
        const auto bitrate = static_cast<int32_t>(ProfileNumber(p, "ab") * 1000);
        ok = e->ops->SetAudioCodec(e, ProfileText(p, "acodec").toUtf8().constData()) == 0 &&
             e->ops->SetAudio(e, ProfileInteger(p, "ar"), ProfileInteger(p, "ac"), bitrate,
                              source.SampleRate, source.Channels) == 0;
    }
    for (int i = 0; ok && i < p.ItemCount(); ++i) {
        const TProfileItem* item = p.Item(i);
        if (OwnKey(item->Name) || item->Value.isEmpty())
            continue;
        ok = e->ops->SetOption(e, item->Name.toUtf8().constData(),
                               item->Value.toUtf8().constData()) == 0;
    }
    const TMetadata& m = settings.Metadata;
    const std::pair<const char*, const QString*> tags[] = {{"str_title", &m.Title},
                                                           {"str_author", &m.Author},
                                                           {"str_copyright", &m.Rights},
                                                           {"str_comment", &m.Comment},
                                                           {"rec_timestamp", &m.Year}};
    for (const auto& [key, value] : tags)
        if (ok)
            ok = e->ops->SetOption(e, key, value->toUtf8().constData()) == 0;
    if (!ok)
        Free();
    return ok;
}

bool TFFMPEGEncoderObject::DoBegin() {
    if (!encoder_)
        return false;
    if (encoder_->ops->Begin(encoder_) == 0)
        return true;
    NoteFailure();
    Free();
    return false;
}

bool TFFMPEGEncoderObject::DoEnd() {
    if (!encoder_)
        return false;
    const bool ok = encoder_->ops->End(encoder_) == 0;
    if (!ok)
        NoteFailure();
    Free();
    return ok;
}

bool TFFMPEGEncoderObject::DoVideo(Picture* picture, double start, double) {
    if (!encoder_)
        return false;
    if (encoder_->ops->EncodeVideo(encoder_, picture, start) == 0)
        return true;
    NoteFailure();
    return false;
}

bool TFFMPEGEncoderObject::DoAudio(uint8_t* data, int length, double start, double) {
    if (!encoder_)
        return false;
    if (encoder_->ops->EncodeAudio(encoder_, data, length, start) == 0)
        return true;
    NoteFailure();
    return false;
}

int64_t TFFMPEGEncoderObject::DoOutputSize() {
    return encoder_ ? encoder_->ops->OutputSize(encoder_) : 0;
}

bool TFFMPEGEncoderObject::DoConfigureSource(const SourceStreamInfo& source, const TEdges& crop,
                                             TZoomMode zoom) {
    if (!encoder_)
        return false;
    const TFrameGeometry g = GeometryFor(source, encoder_->ops->OutputWidth(encoder_),
                                         encoder_->ops->OutputHeight(encoder_), crop, zoom);
    if (videoOn_ && (g.Empty() || encoder_->ops->ReconfigureVideo(
                                      encoder_, source.Width, source.Height, source.PixelFormat,
                                      g.KeepAspect, g.SourceMargins.Left, g.SourceMargins.Right,
                                      g.SourceMargins.Top, g.SourceMargins.Bottom, g.Pads.Left,
                                      g.Pads.Right, g.Pads.Top, g.Pads.Bottom) != 0))
        return false;
    if (audioOn_ && source.SampleRate > 0 &&
        encoder_->ops->ReconfigureAudio(encoder_, source.SampleRate, source.Channels) != 0)
        return false;
    return true;
}

}  // namespace reelcast

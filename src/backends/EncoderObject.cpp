#include "backends/EncoderObject.h"

#include <cmath>

#include "engine/ConvertTask.h"
#include "profiles/Profile.h"

namespace reelcast {

double ProfileNumber(const TProfile& profile, const char* key) {
    const TProfileItem* item = profile.FindItem(QString::fromLatin1(key));
    if (!item)
        return 0;
    const QString value = item->Value.trimmed().toLower();
    if (value.isEmpty() || value == u"auto")
        return 0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0;
}

int32_t ProfileInteger(const TProfile& profile, const char* key) {
    const double n = ProfileNumber(profile, key);
    return n >= INT32_MIN && n <= INT32_MAX ? static_cast<int32_t>(n) : 0;
}

QString ProfileText(const TProfile& profile, const char* key) {
    const TProfileItem* item = profile.FindItem(QString::fromLatin1(key));
    return item ? item->Value : QString();
}

bool ProfileFlag(const TProfile& profile, const char* key) {
    return ProfileNumber(profile, key) != 0;
}

TFrameGeometry GeometryFor(const SourceStreamInfo& source, int32_t outputWidth,
                           int32_t outputHeight, int32_t cropLeft, int32_t cropRight,
                           int32_t cropTop, int32_t cropBottom, uint8_t zoomMode) {
    TFrameGeometry g;
    g.Clear();
    g.SetSourceSize(source.Width, source.Height);
    g.SetOutputSize(outputWidth, outputHeight);
    g.SetCrop(cropLeft, cropTop, cropRight, cropBottom);
    g.SetMode(static_cast<int8_t>(zoomMode));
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

int64_t TEncoderObject::GetOutputSize() {
    std::lock_guard lock(lock_);
    return DoOutputSize();
}

bool TEncoderObject::ConfigureSource(const SourceStreamInfo& source, int32_t cropLeft,
                                     int32_t cropRight, int32_t cropTop, int32_t cropBottom,
                                     uint8_t zoomMode) {
    std::lock_guard lock(lock_);
    return DoConfigureSource(source, cropLeft, cropRight, cropTop, cropBottom, zoomMode);
}

std::unique_ptr<TEncoderObject> CreateEncoderObject(uint8_t profileType) {
    switch (profileType) {
        case 0:
            return std::make_unique<TFFMPEGEncoderObject>();
        case 1:
            return std::make_unique<TWMVEncoderObject>();
        case 2:
            return std::make_unique<TRealEncoderObject>();
        default:
            return nullptr;
    }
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

void TFFMPEGEncoderObject::Free() {
    if (!encoder_)
        return;
    encoder_->ops->End(encoder_);
    quillon_free_encoder(encoder_);
    encoder_ = nullptr;
}

bool TFFMPEGEncoderObject::Open(TConvertTaskBase* task, const QString& outputPath,
                                const SourceStreamInfo& source) {
    task_ = task;
    const TProfile& p = task->Profile;
    Free();
    encoder_ = quillon_create_encoder(outputPath.toUtf8().constData());
    if (!encoder_)
        return false;
    int32_t width = 0, height = 0;
    p.GetFrameSize(width, height);
    const TFrameGeometry g = GeometryFor(source, width, height, task->CropLeft, task->CropRight,
                                         task->CropTop, task->CropBottom, task->ZoomMode);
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
                              source.Height, source.PixelFormat, g.SourceMargins[0],
                              g.SourceMargins[2], g.SourceMargins[1], g.SourceMargins[3], g.Pads[0],
                              g.Pads[2], g.Pads[1], g.Pads[3]) == 0 &&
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
    const std::pair<const char*, const QString*> tags[] = {{"str_title", &task->Title},
                                                           {"str_author", &task->Author},
                                                           {"str_copyright", &task->Rights},
                                                           {"str_comment", &task->Comment},
                                                           {"rec_timestamp", &task->Year}};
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
    Free();
    return false;
}

bool TFFMPEGEncoderObject::DoEnd() {
    if (!encoder_)
        return false;
    const bool ok = encoder_->ops->End(encoder_) == 0;
    Free();
    return ok;
}

bool TFFMPEGEncoderObject::DoVideo(Picture* picture, double start, double) {
    return encoder_ && encoder_->ops->EncodeVideo(encoder_, picture, start) == 0;
}

bool TFFMPEGEncoderObject::DoAudio(uint8_t* data, int length, double start, double) {
    return encoder_ && encoder_->ops->EncodeAudio(encoder_, data, length, start) == 0;
}

int64_t TFFMPEGEncoderObject::DoOutputSize() {
    return encoder_ ? encoder_->ops->OutputSize(encoder_) : 0;
}

bool TFFMPEGEncoderObject::DoConfigureSource(const SourceStreamInfo& source, int32_t cropLeft,
                                             int32_t cropRight, int32_t cropTop, int32_t cropBottom,
                                             uint8_t zoomMode) {
    if (!encoder_)
        return false;
    const TFrameGeometry g = GeometryFor(source, encoder_->ops->OutputWidth(encoder_),
                                         encoder_->ops->OutputHeight(encoder_), cropLeft, cropRight,
                                         cropTop, cropBottom, zoomMode);
    if (videoOn_ &&
        (g.Empty() || encoder_->ops->ReconfigureVideo(
                          encoder_, source.Width, source.Height, source.PixelFormat, g.KeepAspect,
                          g.SourceMargins[0], g.SourceMargins[2], g.SourceMargins[1],
                          g.SourceMargins[3], g.Pads[0], g.Pads[2], g.Pads[1], g.Pads[3]) != 0))
        return false;
    if (audioOn_ && source.SampleRate > 0 &&
        encoder_->ops->ReconfigureAudio(encoder_, source.SampleRate, source.Channels) != 0)
        return false;
    return true;
}

}  // namespace reelcast

#include "backends/VideoInfoReader.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "backends/DecoderModeMap.h"
#include "backends/GraphProbe.h"
#include "backends/SourceStreamInfo.h"
#include "core/SourceFile.h"
#include "ferrule/ferrule.h"

namespace reelcast {

namespace {

constexpr double kMaxSourceSeconds = 1e9;
constexpr int32_t kMaxFrameSide = 32768;
constexpr double kMinFrameRate = 0.001, kMaxFrameRate = 1000;
constexpr int32_t kMaxSampleRate = 768000, kMaxChannels = 64;

// What the graph decoder does not say, or says from timestamps that jump: the fields' order and
// the length, as the built-in decoder reads them.
struct TBuiltInFacts {
    uint8_t fieldOrder = FieldOrderUnknown;
    double duration = 0;
    bool durationKnown = false;
};

TBuiltInFacts BuiltInFacts(const QString& path) {
    TBuiltInFacts facts;
    CodecDecoder* d = quillon_create_decoder(path.toUtf8().constData());
    if (!d)
        return facts;
    CodecOpenParams params{};
    params.version = 1;
    params.pixel_format = PixelFormatIYUV;
    CodecMediaInfo info{};
    if (d->ops->Open(d, &params) == 0) {
        facts.fieldOrder = d->ops->DetectFieldOrder(d, 0);
        if (d->ops->GetInfo(d, &info) == 0 && info.valid && std::isfinite(info.duration) &&
            info.duration > 0 && info.duration <= kMaxSourceSeconds) {
            facts.duration = info.duration;
            facts.durationKnown = info.duration_known;
        }
    }
    quillon_free_decoder(d);
    return facts;
}

// Whether the graph's length is to be replaced by the built-in decoder's: it gives none, or one
// far beyond (taken across a jump of the timestamps, which the built-in one measures by bytes,
// as a length not to check decoding by).
bool TakeBuiltInLength(bool graphKnown, double graph, const TBuiltInFacts& builtIn) {
    constexpr double kFactor = 4, kMargin = 30;
    if (builtIn.duration <= 0)
        return false;
    return graphKnown ? graph > kFactor * builtIn.duration + kMargin : builtIn.durationKnown;
}

}  // namespace

void TVideoInfoReader::Clear() {
    ok = 0;
    graphLacks.clear();
    duration = 0;
    durationKnown = 0;
    videoCount = audioCount = 0;
    std::memset(videoStreams, 0, sizeof videoStreams);
    std::memset(videoLooks, 0, sizeof videoLooks);
    std::memset(videoLights, 0, sizeof videoLights);
    std::memset(audioStreams, 0, sizeof audioStreams);
    std::memset(audioTags, 0, sizeof audioTags);
}

bool TVideoInfoReader::ReadBuiltIn() {
    CodecDecoder* d = quillon_create_decoder(path_.toUtf8().constData());
    CodecOpenParams params{};
    params.version = 1;
    params.audio_wanted = 1;
    params.pixel_format = PixelFormatIYUV;
    CodecMediaInfo info{};
    const bool read = d->ops->Open(d, &params) == 0 && d->ops->GetInfo(d, &info) == 0;
    // Streams that flag no field order are judged by their first seconds, once, here.
    PictureLight lights[16] = {};
    for (int i = 0; read && info.has_video && i < std::clamp(info.video_count, 0, 16); ++i) {
        if (info.video_look[i].field_order == FieldOrderUnknown)
            info.video_look[i].field_order = d->ops->DetectFieldOrder(d, i);
        static_cast<void>(d->ops->GetVideoLight(d, i, &lights[i]));  // none where unknown
    }
    quillon_free_decoder(d);
    Clear();
    if (!read)
        return false;
    ok = info.valid;
    duration = info.duration;
    durationKnown = info.duration_known;
    pixelFormat = info.pixel_format;
    if (info.has_video) {
        videoCount = std::clamp(info.video_count, 0, 16);
        std::copy_n(info.video, videoCount, videoStreams);
        std::copy_n(info.video_look, videoCount, videoLooks);
        std::copy_n(lights, videoCount, videoLights);
    }
    if (info.has_audio) {
        audioCount = std::clamp(info.audio_count, 0, 16);
        std::copy_n(info.audio, audioCount, audioStreams);
        std::copy_n(info.audio_tags, audioCount, audioTags);
    }
    KeepWithinLimits();
    return ok;
}

namespace {

// What the graph decoder needs to read the type it met without an element: the plug-in sets it
// decodes with that are not installed, by their Debian names.
QString GraphLacks(const TGraphProbeRecord& record) {
    const QString type =
        QString::fromLatin1(record.report.missing_type,
                            static_cast<qsizetype>(strnlen(record.report.missing_type,
                                                           sizeof record.report.missing_type)));
    if (type.isEmpty() || !record.pluginSets)
        return {};
    static const std::pair<DSPluginSet, const char*> kSets[] = {
        {DSPluginSetBase, "gstreamer1.0-plugins-base"},
        {DSPluginSetGood, "gstreamer1.0-plugins-good"},
        {DSPluginSetLibav, "gstreamer1.0-libav"},
        {DSPluginSetBad, "gstreamer1.0-plugins-bad"},
        {DSPluginSetUgly, "gstreamer1.0-plugins-ugly"}};
    QStringList missing;
    for (const auto& [set, package] : kSets)
        if (!(record.pluginSets & set))
            missing << QString::fromLatin1(package);
    if (missing.isEmpty())
        return QStringLiteral("the graph decoder has no GStreamer element for %1").arg(type);
    return QStringLiteral("the graph decoder has no GStreamer element for %1: install %2")
        .arg(type, missing.join(QStringLiteral(", ")));
}

}  // namespace

bool TVideoInfoReader::ReadDirectShow() {
    Clear();
    // A damaged file can crash a GStreamer element as it opens: the graph first reads the file
    // in a process of its own, and a file that takes it down, or holds it, cannot be read.
    const TGraphProbe probe = ProbeThroughGraph(path_);
    if (probe.end == TGraphProbeEnd::Answered)
        graphLacks = GraphLacks(probe.record);
    if (probe.end != TGraphProbeEnd::Answered || !probe.record.opened)
        return false;
    const GraphMediaInfo& info = probe.record.info;
    ok = info.ok;
    // A stream of the file that no installed decoder reads would be lost without a word: the
    // graph does not read this file, and the other decoder may.
    const DSDeliveryReport& report = probe.record.report;
    if (probe.record.reportRead && ((report.file_video && !report.video_decoded) ||
                                    (report.file_audio && !report.audio_decoded)))
        ok = 0;
    duration = info.duration;
    durationKnown = info.duration_known;
    const TBuiltInFacts facts = BuiltInFacts(path_);
    // Without a length, the run's length check has nothing to measure by.
    if (TakeBuiltInLength(durationKnown && duration > 0, duration, facts)) {
        duration = facts.duration;
        durationKnown = facts.durationKnown;
    }
    pixelFormat = info.pixel_format;
    if (info.has_video) {
        videoCount = 1;
        videoStreams[0].width = info.width;
        videoStreams[0].height = info.height;
        videoStreams[0].aspect_num = info.aspect_num;
        videoStreams[0].aspect_den = info.aspect_num ? info.aspect_den : 1;
        videoLooks[0] = CodecVideoLook{info.colour_range,
                                       info.colour_matrix,
                                       info.colour_primaries,
                                       info.colour_transfer,
                                       info.turns,
                                       facts.fieldOrder,
                                       0,
                                       0};
        videoStreams[0].frame_rate = info.frame_rate;
        if (info.width == 0 && info.height == 0)
            ok = 0;
    }
    if (info.has_audio) {
        audioCount = 1;
        audioStreams[0].sample_rate = info.sample_rate;
        audioStreams[0].channels = info.channels;
    }
    for (int i = 1; ok && info.has_audio && i < probe.record.tracks && i < 16; ++i) {
        audioStreams[i].sample_rate = probe.record.trackRate[i];
        audioStreams[i].channels = probe.record.trackChannels[i];
        audioCount = i + 1;
    }
    KeepWithinLimits();
    return ok;
}

TPictureLook LookOf(const GraphMediaInfo& info) {
    CodecVideoEntry entry{};
    entry.aspect_num = info.aspect_num;
    entry.aspect_den = info.aspect_den;
    return LookOf(entry,
                  CodecVideoLook{info.colour_range, info.colour_matrix, info.colour_primaries,
                                 info.colour_transfer, info.turns, FieldOrderUnknown, 0, 0});
}

bool TVideoInfoReader::Read(bool useGivenMode, TDecoderMode mode) {
    if (!useGivenMode) {
        const QString suffix = QFileInfo(path_).suffix().toLower();
        mode = static_cast<TDecoderMode>(
            GetDecoderModeMap().GetMode(suffix.isEmpty() ? QString() : u'.' + suffix));
    }
    Clear();
    // Nothing but a regular file is opened: a FIFO named like a video would block for ever.
    if (!IsRegularFile(path_))
        return false;
    auto builtIn = [this] {
        if (!ReadBuiltIn())
            return false;
        decoderKind = TDecoderKind::BuiltIn;
        return true;
    };
    auto directShow = [this] {
        if (!ReadDirectShow())
            return false;
        decoderKind = TDecoderKind::DirectShow;
        return true;
    };
    switch (mode) {
        case BuiltInThenDirectShow:
            builtIn() || directShow();
            break;
        case DirectShowThenBuiltIn:
            directShow() || builtIn();
            break;
        case BuiltInOnly:
            builtIn();
            break;
        case DirectShowOnly:
            directShow();
            break;
        default:
            break;
    }
    facts = ok ? ReadSourceFacts(path_) : TSourceFacts{};
    return ok;
}

bool TVideoInfoReader::SetDecoderKind(TDecoderKind kind) {
    // A repeated request costs nothing, but after a failed reading the same kind is tried again.
    if (kind == decoderKind && ok)
        return true;
    const bool read = kind == TDecoderKind::BuiltIn ? ReadBuiltIn() : ReadDirectShow();
    if (read) {
        decoderKind = kind;
        return true;
    }
    // The wanted back-end failed, so the file is read again in the map's order. True can therefore
    // mean the other back-end answered; decoderKind tells which.
    return Read();
}

void TVideoInfoReader::KeepWithinLimits() {
    // NaN compares false with everything, so isfinite has to catch it. The duration becomes
    // unknown, but the source stays usable.
    if (!std::isfinite(duration) || duration < 0 || duration > kMaxSourceSeconds) {
        duration = 0;
        durationKnown = 0;
    }
    for (int i = 0; i < videoCount; ++i) {
        CodecVideoEntry& v = videoStreams[i];
        // Pictures beyond what the picture layouts hold cannot be decoded.
        if (v.width < 1 || v.height < 1 || v.width > kMaxFrameSide || v.height > kMaxFrameSide)
            ok = 0;
        // Only the rate is dropped: 90000 becomes 0 and the stream is kept, whereas a width of
        // 32769 above fails the whole source.
        if (!std::isfinite(v.frame_rate) || v.frame_rate < kMinFrameRate ||
            v.frame_rate > kMaxFrameRate)
            v.frame_rate = 0;  // unknown
    }
    for (int i = 0; i < audioCount; ++i) {
        // The entry is zeroed in place, keeping audioCount and the later indexes unchanged;
        // SourceStreamInfo::HasAudio answers false if it is chosen.
        CodecAudioEntry& a = audioStreams[i];
        if (a.sample_rate < 1 || a.sample_rate > kMaxSampleRate || a.channels < 1 ||
            a.channels > kMaxChannels)
            a.sample_rate = a.channels = 0;  // a stream nobody can resample is left out
    }
}

}  // namespace reelcast

#include "Continuity.h"

#include <cmath>

namespace quillon {

namespace {

// A timestamp this far behind the last one, or this far past the expected next one, is a
// discontinuity rather than reordering or a gap (the thresholds the ffmpeg tool uses: its
// -dts_delta_threshold for formats that declare discontinuities, its -dts_error_threshold of
// 30 hours for the others).
constexpr double kBackwards = 0.1;
constexpr double kForwards = 10.0;
constexpr double kError = 30 * 3600.0;

}  // namespace

void Continuity::Reset(const AVFormatContext* format) {
    const bool declared = format && format->iformat && (format->iformat->flags & AVFMT_TS_DISCONT);
    backwards_ = declared ? kBackwards : kError;
    forwards_ = declared ? kForwards : kError;
    offsets_.assign(1, 0.0);
    tracks_[0] = tracks_[1] = Track{};
}

void Continuity::Adjust(AVPacket* packet, AVRational timeBase, int track, double fallbackDuration) {
    if (track < 0 || track > 1 || timeBase.num <= 0 || timeBase.den <= 0)
        return;
    const int64_t raw = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (raw == AV_NOPTS_VALUE)
        return;
    const double unit = av_q2d(timeBase);
    const double t = static_cast<double>(raw) * unit;
    Track& tr = tracks_[track];
    auto broken = [&tr, this](double s) {
        return s < tr.lastDts - backwards_ || s > tr.nextDts + forwards_;
    };
    double shifted = t + offsets_[tr.epoch];
    if (tr.seen && broken(shifted)) {
        // The other stream may have crossed this join first: its offset fits this one too.
        while (tr.epoch + 1 < offsets_.size() && broken(shifted)) {
            ++tr.epoch;
            shifted = t + offsets_[tr.epoch];
        }
        if (broken(shifted)) {
            offsets_.push_back(offsets_[tr.epoch] + (tr.nextDts - shifted));
            tr.epoch = offsets_.size() - 1;
            shifted = t + offsets_[tr.epoch];
        }
    }
    const double duration =
        packet->duration > 0 ? static_cast<double>(packet->duration) * unit : fallbackDuration;
    tr.seen = true;
    tr.lastDts = shifted;
    tr.nextDts = shifted + duration;
    const double offset = offsets_[tr.epoch];
    if (offset == 0)
        return;
    const int64_t ticks = std::llround(offset / unit);
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts += ticks;
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts += ticks;
}

}  // namespace quillon

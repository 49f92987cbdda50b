#include "JumpedLength.h"

#include <cmath>

namespace quillon {

namespace {

// Enough of the start to measure by, and a jump ends the measure (the thresholds of Continuity).
constexpr double kMeasureSeconds = 5;
constexpr double kJump = 10;
constexpr int kPackets = 4000;
// A multiplexed stream's rate varies with its pictures: several times the measured length, and
// half a minute more, is still an honest file's; a jump by hours is not.
constexpr double kFactor = 4, kMargin = 30;

}  // namespace

double LengthByByteRate(AVFormatContext* probe, int64_t fileSize) {
    if (!probe || fileSize <= 0)
        return -1;
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return -1;
    double first = 0, last = 0;
    int64_t firstPos = -1, lastPos = -1;
    bool seen = false;
    int stream = -1;
    for (int n = 0; n < kPackets && av_read_frame(probe, packet) >= 0; ++n) {
        const int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        const bool ours = stream < 0 || packet->stream_index == stream;
        if (ours && ts != AV_NOPTS_VALUE && packet->pos >= 0 && packet->stream_index >= 0 &&
            static_cast<unsigned>(packet->stream_index) < probe->nb_streams) {
            const double t =
                static_cast<double>(ts) * av_q2d(probe->streams[packet->stream_index]->time_base);
            if (!seen) {
                seen = true;
                stream = packet->stream_index;
                first = last = t;
                firstPos = lastPos = packet->pos;
            } else if (t < last - kJump || t > last + kJump) {
                av_packet_unref(packet);
                break;  // the jump: what came before it is the measure
            } else {
                last = std::max(last, t);
                lastPos = packet->pos;
            }
        }
        av_packet_unref(packet);
        if (seen && last - first >= kMeasureSeconds)
            break;
    }
    av_packet_free(&packet);
    const double span = last - first;
    if (!seen || span < 0.5 || lastPos <= firstPos)
        return -1;
    const double bytesPerSecond = static_cast<double>(lastPos - firstPos) / span;
    return static_cast<double>(fileSize) / bytesPerSecond;
}

bool LengthIsJumped(double stated, double byByteRate) {
    return byByteRate > 0 && std::isfinite(stated) && stated > kFactor * byByteRate + kMargin;
}

}  // namespace quillon

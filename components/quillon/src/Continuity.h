#pragma once

// Keeps the time line of a source going where its timestamps restart or jump: MPEG streams
// joined end to end, a program stream with a timestamp reset, a clock that wraps. Pictures and
// sound of the later part follow the earlier part instead of landing on top of it.
#include <cstddef>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

namespace quillon {

class Continuity {
  public:
    // Formats that declare discontinuities are joined across a jump of seconds; others, as the
    // ffmpeg tool treats them, only across a jump that no real file has (more than a day).
    void Reset(const AVFormatContext* format);
    // Shifts a packet of a video or audio stream (index 0 or 1) onto the continuous time line.
    // fallbackDuration (seconds) stands in for a packet without a duration.
    void Adjust(AVPacket* packet, AVRational timeBase, int track, double fallbackDuration);

  private:
    struct Track {
        size_t epoch = 0;  // index of the offset this track's packets get
        bool seen = false;
        double lastDts = 0;  // seconds, on the continuous line
        double nextDts = 0;
    };
    double backwards_ = 0, forwards_ = 0;  // seconds that make a jump
    std::vector<double> offsets_{0.0};     // one per discontinuity met, in seconds
    Track tracks_[2];
};

}  // namespace quillon

#pragma once

// Interlaced pictures made progressive with libavfilter's bwdif (yadif where a build lacks it),
// one picture out for each one in, at once.
#include <cstdint>
#include <memory>

#include "Av.h"

struct AVFilterGraph;
struct AVFilterContext;

namespace quillon {

// Whether a picture's rows, by their luma, show the combs of two fields taken at different times:
// many pixels stand out in the same direction from both rows beside them while they follow the
// rows of their own field.
bool IsCombed(const uint8_t* luma, int stride, int width, int height);

class Deinterlacer {
  public:
    Deinterlacer();
    ~Deinterlacer();
    Deinterlacer(const Deinterlacer&) = delete;
    Deinterlacer& operator=(const Deinterlacer&) = delete;

    // For pictures of this size and format whose top field comes first, or the bottom one.
    // False when the filter cannot be set up.
    bool Configure(int width, int height, AVPixelFormat format, bool topFirst);
    // The planar format the progressive pictures come in.
    AVPixelFormat Format() const { return work_; }
    // The next picture made progressive, valid until the next call; null when filtering failed.
    const AVFrame* Process(const uint8_t* const data[4], const int linesize[4]);

  private:
    bool Push(AVFrame* frame, bool interlaced);
    // The last picture the filter has ready, into out_; false when none came.
    bool Drain();

    struct GraphFreer {
        void operator()(AVFilterGraph* g) const;
    };
    std::unique_ptr<AVFilterGraph, GraphFreer> graph_;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    SwsPtr toPlanar_;  // packed pictures are unpacked first: the filter takes planes only
    AVPixelFormat work_ = AV_PIX_FMT_NONE;
    int width_ = 0, height_ = 0;
    bool topFirst_ = true;
    int64_t pts_ = 0;
    FramePtr out_;
};

}  // namespace quillon

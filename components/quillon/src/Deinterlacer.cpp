#include "Deinterlacer.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace quillon {

// The filter waits for the picture after the one it makes progressive. Each picture goes in
// twice, flagged interlaced the first time only: the filter makes the flagged copy progressive
// once the second copy stands in for the picture after it, and passes the unflagged one through
// (that output is dropped). Motion is still judged against the picture before.

void Deinterlacer::GraphFreer::operator()(AVFilterGraph* g) const {
    avfilter_graph_free(&g);
}

Deinterlacer::Deinterlacer() = default;
Deinterlacer::~Deinterlacer() = default;

namespace {

AVPixelFormat PlanarFor(AVPixelFormat format) {
    switch (format) {
        case AV_PIX_FMT_YUV420P:
        case AV_PIX_FMT_YUV420P10LE:
            return format;
        case AV_PIX_FMT_YUYV422:
            return AV_PIX_FMT_YUV422P;  // its chroma stays apart per row, as the fields need
        case AV_PIX_FMT_BGR24:
        case AV_PIX_FMT_BGR0:
            return AV_PIX_FMT_GBRP;
        default:
            return AV_PIX_FMT_NONE;
    }
}

}  // namespace

bool IsCombed(const uint8_t* luma, int stride, int width, int height) {
    constexpr int kStep = 12;  // a tooth stands out from its neighbours by more than this
    if (!luma || width < 1 || height < 5)
        return false;
    int64_t teeth = 0;
    for (int y = 2; y + 2 < height; ++y) {
        const uint8_t* above2 = luma + static_cast<std::ptrdiff_t>(y - 2) * stride;
        const uint8_t* above = above2 + stride;
        const uint8_t* row = above + stride;
        const uint8_t* below = row + stride;
        const uint8_t* below2 = below + stride;
        for (int x = 0; x < width; ++x) {
            const int c = row[x], a = above[x], b = below[x];
            const bool tooth = (c - a > kStep && c - b > kStep) || (a - c > kStep && b - c > kStep);
            if (tooth && 2 * std::abs(2 * c - above2[x] - below2[x]) < std::abs(2 * c - a - b))
                ++teeth;
        }
    }
    // Progressive pictures of sharp detail keep below one pixel in three hundred.
    return teeth * 200 > static_cast<int64_t>(width) * (height - 4);
}

bool Deinterlacer::Configure(int width, int height, AVPixelFormat format, bool topFirst) {
    graph_.reset();
    toPlanar_.reset();
    source_ = sink_ = nullptr;
    pts_ = 0;
    work_ = PlanarFor(format);
    if (work_ == AV_PIX_FMT_NONE || width < 4 || height < 4)
        return false;
    if (work_ != format) {
        toPlanar_.reset(sws_getContext(width, height, format, width, height, work_, SWS_POINT,
                                       nullptr, nullptr, nullptr));
        if (!toPlanar_)
            return false;
    }
    const AVFilter* filter = avfilter_get_by_name("bwdif");
    if (!filter)
        filter = avfilter_get_by_name("yadif");
    const AVFilter* buffer = avfilter_get_by_name("buffer");
    const AVFilter* buffersink = avfilter_get_by_name("buffersink");
    graph_.reset(avfilter_graph_alloc());
    if (!filter || !buffer || !buffersink || !graph_)
        return false;
    char args[128];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/2:pixel_aspect=1/1",
                  width, height, static_cast<int>(work_));
    AVFilterContext* deinterlace = nullptr;
    const char* options = topFirst ? "mode=send_frame:parity=tff:deint=interlaced"
                                   : "mode=send_frame:parity=bff:deint=interlaced";
    if (avfilter_graph_create_filter(&source_, buffer, "in", args, nullptr, graph_.get()) < 0 ||
        avfilter_graph_create_filter(&deinterlace, filter, "deinterlace", options, nullptr,
                                     graph_.get()) < 0 ||
        avfilter_graph_create_filter(&sink_, buffersink, "out", nullptr, nullptr, graph_.get()) <
            0 ||
        avfilter_link(source_, 0, deinterlace, 0) < 0 ||
        avfilter_link(deinterlace, 0, sink_, 0) < 0 ||
        avfilter_graph_config(graph_.get(), nullptr) < 0) {
        graph_.reset();
        return false;
    }
    out_.reset(av_frame_alloc());
    if (!out_) {
        graph_.reset();
        return false;
    }
    width_ = width;
    height_ = height;
    topFirst_ = topFirst;
    return true;
}

bool Deinterlacer::Push(AVFrame* frame, bool interlaced) {
    frame->interlaced_frame = interlaced ? 1 : 0;
    frame->top_field_first = topFirst_ ? 1 : 0;
    frame->pts = pts_++;
    return av_buffersrc_add_frame_flags(source_, frame, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0;
}

bool Deinterlacer::Drain() {
    FramePtr next(av_frame_alloc());
    if (!next)
        return false;
    bool got = false;
    while (av_buffersink_get_frame(sink_, next.get()) >= 0) {
        av_frame_unref(out_.get());
        av_frame_move_ref(out_.get(), next.get());
        got = true;
    }
    return got;
}

const AVFrame* Deinterlacer::Process(const uint8_t* const data[4], const int linesize[4]) {
    if (!graph_)
        return nullptr;
    FramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->format = work_;
    frame->width = width_;
    frame->height = height_;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    if (toPlanar_) {
        if (sws_scale(toPlanar_.get(), data, linesize, 0, height_, frame->data, frame->linesize) <=
            0)
            return nullptr;
    } else {
        av_image_copy(frame->data, frame->linesize, const_cast<const uint8_t**>(data), linesize,
                      work_, width_, height_);
    }
    if (!Push(frame.get(), true))
        return nullptr;
    // The sink fills only a clean frame: the picture given last time would be lost, not freed.
    av_frame_unref(out_.get());
    while (av_buffersink_get_frame(sink_, out_.get()) >= 0)
        av_frame_unref(out_.get());  // the copy before, passed through
    if (!Push(frame.get(), false) || !Drain())
        return nullptr;
    return out_.get();
}

}  // namespace quillon

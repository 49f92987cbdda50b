#pragma once

// Owning handles for FFmpeg objects.
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace quillon {

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFreer {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct SwrFreer {
    void operator()(SwrContext* c) const { swr_free(&c); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFreer>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;

// Threads for a decoder's codec, as quillon_set_decoder_threads last set them.
int DecoderThreads();
// Whether quillon_interrupt_reads has been called.
bool ReadsInterrupted();

// Sets the standard downmix (ITU-R BS.775) on a resampler before swr_init, whatever the layouts:
// centre and surrounds at -3 dB, the LFE left out. Into 16-bit samples the mix is scaled down to
// fit, into floating-point ones (which the codec takes beyond full scale) it keeps its level, as
// the ffmpeg command line does. False when the options cannot be set.
bool SetStandardDownmix(SwrContext* swr);

// A 16-bit interleaved resampler between two layouts; null when FFmpeg refuses them.
SwrPtr MakeS16Resampler(const AVChannelLayout& inLayout, AVSampleFormat inFormat, int inRate,
                        int outChannels, int outRate);

}  // namespace quillon

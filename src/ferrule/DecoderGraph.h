#pragma once

// One decoding pipeline for one file: a file source and a decoder with a video and an audio
// branch, each through a converter and a sample grabber to its renderer (or a fakesink).
#include <gst/gst.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "PrerollWait.h"
#include "SoundLine.h"
#include "ferrule/ferrule.h"

namespace ferrule {

class DecoderGraph {
  public:
    // Bus events are handled on the main context of the constructing thread.
    DecoderGraph();
    ~DecoderGraph();
    DecoderGraph(const DecoderGraph&) = delete;
    DecoderGraph& operator=(const DecoderGraph&) = delete;

    // Stores the settings; opens the file when open-now is set. False when the file cannot be
    // opened, holds neither video nor audio, or a file was opened before.
    [[nodiscard]] bool SetParameters(const DecoderParameters& parameters);
    const GraphMediaInfo& Info() const { return info_; }
    [[nodiscard]] bool SetDecodeRange(double start, double end);
    // The sound stream delivered, among those a decoder reads; before the open.
    [[nodiscard]] bool SetAudioStream(int32_t index);
    [[nodiscard]] bool SetDisplayWindow(uintptr_t window);
    [[nodiscard]] bool Start();
    [[nodiscard]] bool Pause();
    [[nodiscard]] bool Stop();
    [[nodiscard]] bool GetPosition(double* seconds);
    [[nodiscard]] bool SetPosition(double seconds);
    int32_t GetState() const;
    [[nodiscard]] bool SetVolume(int32_t percent);
    // What the file holds against what the latest run delivered.
    DSDeliveryReport Report();

    // The library's media information reader: open without renderers or callbacks.
    [[nodiscard]] static bool ReadMediaInfo(const char* path, GraphMediaInfo* info);

  private:
    enum class State { Closed, Stopped, Paused, Running };
    // The coded input of one decoder in one run.
    struct ReadCount {
        DecoderGraph* graph = nullptr;
        GstElement* decoder = nullptr;  // compared only, never used
        bool video = false;
        unsigned run = 0;
        GstSegment segment{};
        int64_t pictures = 0;
        double first = -1, last = -1;  // the span of the sound read
    };

    [[nodiscard]] bool Open(bool renderers);
    void OnPadAdded(GstPad* pad);
    // Adds, links and starts one branch and joins the decoder's pad to its head.
    [[nodiscard]] bool BuildBranch(const std::vector<GstElement*>& chain, GstPad* pad);
    // Back to stopped after a start that failed, without an end notice.
    void Abandon();
    // A run has ended: stopped, with the end notice.
    void EndRun();
    void FlushBus();
    GstElement* MakeSink(bool video);
    [[nodiscard]] bool ReadInfo();
    void Discover();
    void ArmGrabbers(bool deliver);
    [[nodiscard]] bool WaitForPreroll();
    [[nodiscard]] bool ApplyVolume();
    static gboolean OnBusMessage(GstBus*, GstMessage* message, gpointer self);
    static GstBusSyncReply OnSyncMessage(GstBus*, GstMessage* message, gpointer self);
    static uint8_t VideoAdapter(void* self, double start, double stop, uint8_t* data,
                                int32_t length);
    static uint8_t AudioAdapter(void* self, double start, double stop, uint8_t* data,
                                int32_t length);
    static GstPadProbeReturn OnFlipEvent(GstPad*, GstPadProbeInfo* info, gpointer self);
    static GstPadProbeReturn OnPictureCaps(GstPad*, GstPadProbeInfo* info, gpointer);
    static GstPadProbeReturn OnDecoderInput(GstPad*, GstPadProbeInfo* info, gpointer count);
    // Counts the input of the decoders and corrects what some demuxers say of time.
    void OnElementAdded(GstElement* element);
    void NoteRead(ReadCount& count, GstBuffer* buffer);
    // Sound, or silence for null data, at sample at of the line, cut at the end of the range.
    // lock_ held.
    bool DeliverSound(int64_t at, int64_t samples, uint8_t* data);
    // From now on every picture and block of sound comes as the first ones did.
    void PinFormats();
    void NoteRunEnd(DSRunEnd end);
    // Posts the end of the run once every delivered stream has passed the range. lock_ held.
    void EndRangeWhenPast();
    // What the source says of its pictures beyond their size: aspect, colour, turn and rate.
    void ReadPictureFacts(GstCaps* caps);

    DecoderParameters parameters_{};
    bool parametersSet_ = false;
    std::string path_;
    GraphMediaInfo info_{};
    std::atomic<uintptr_t> window_{0};  // read by the bus's synchronous handler too
    double rangeStart_ = -1, rangeEnd_ = -1;
    std::optional<double> startAt_;  // a position set while stopped
    int32_t volume_ = 100;
    double bytesPerPixel_ = 2.0;

    GstElement* pipeline_ = nullptr;
    GstElement* videoGrabber_ = nullptr;
    GstElement* audioGrabber_ = nullptr;
    GstElement* volumeElement_ = nullptr;
    GstElement* videoSink_ = nullptr;
    GstElement* videoHead_ = nullptr;  // the first element of each branch
    GstElement* audioHead_ = nullptr;
    std::vector<GstElement*> droppedHeads_;  // sinks of the streams nobody asked for
    // The sound streams met, by stream id in the order they came, and the one delivered.
    std::vector<std::string> audioStreams_;
    int32_t audioChoice_ = 0;
    GMainContext* context_ = nullptr;
    GSource* busWatch_ = nullptr;
    State state_ = State::Closed;
    std::atomic<bool> branchFailed_{false};  // set on streaming threads
    bool renderers_ = true;

    PrerollWait preroll_;
    // What the two adapters share, and the last stop times; never held while a callback runs.
    std::mutex lock_;
    std::mutex soundLock_;  // the sound adapter's own line (line_, silence_), first if both
    std::mutex padLock_;    // branches made on streaming threads
    double lastVideoStop_ = 0, lastAudioStop_ = 0;
    // Stream time of the start of the file: where its earliest stream begins. Times handed out
    // count from here, so pictures and sound share one origin.
    double origin_ = 0;
    double clipFrom_ = -1;  // what comes before the range start is decoded, not delivered
    double clipTo_ = -1;    // nor what comes after its end
    bool videoPast_ = false, audioPast_ = false, rangeDone_ = false;  // streams past the end
    bool audioDelivered_ = false;  // the sound's line was laid since the run or the last seek began
    bool rateStated_ = true;      // the demuxer gave the frame rate (decoders invent one otherwise)
    std::atomic<int> turns_{-1};  // from the source's image-orientation tag

    // The sound's time line; lock_ held for it and the counts.
    SoundLine line_;
    double soundFrom_ = -1;  // where the run's sound may start, -1 anywhere
    std::vector<uint8_t> silence_;
    int64_t pictures_ = 0, soundSamples_ = 0, silenceSamples_ = 0;
    bool refused_ = false;  // a sample callback answered 0
    DSRunEnd runEnd_ = DSRunNone;
    // Streams found that no decoder reads; set on streaming threads.
    std::atomic<bool> unknownVideo_{false}, unknownAudio_{false};
    std::string missingType_;  // padLock_; the first type no element read
    // The decoders' input, per run; kept while the pipeline lives, as their probes may.
    std::mutex readLock_;
    std::vector<std::unique_ptr<ReadCount>> reads_;
    unsigned run_ = 0;
    GstElement* videoDecoder_ = nullptr;  // the decoders of the run's own branches, compared only
    GstElement* audioDecoder_ = nullptr;
    double spanFrom_ = -1, spanTo_ = -1, spanOrigin_ = 0;  // the run's span, for the counts
};

}  // namespace ferrule

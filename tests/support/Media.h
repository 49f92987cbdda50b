#pragma once

// Media fixtures made with the ffmpeg command line, and ffprobe as the independent oracle for
// what our code reads and writes.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace reelcast::test {

// The path of a named fixture (see Media.cpp), made on first use and kept in the build tree.
// Fails the test when ffmpeg cannot make it.
QString Fixture(const QString& name);

// A file made of copies of the named fixture's bytes, end to end, as a joined download or
// recording is; made on first use and kept like the others.
QString JoinedFixture(const QString& name, const QString& part, int copies);

// A short Matroska clip whose Vorbis header claims 200 channels: GStreamer's Vorbis decoder
// crashes the process that opens it through the graph (FFmpeg reads it). Made on first use and
// kept like the others.
QString GraphCrashFixture();

// Makes a file with the given ffmpeg arguments (after the inputs) under a fresh name in folder.
bool RunFfmpeg(const QStringList& arguments, QByteArray* output = nullptr);

struct ProbeStream {
    QString type;  // "video" or "audio"
    QString codec;
    int width = 0;
    int height = 0;
    double frameRate = 0;
    int sampleRate = 0;
    int channels = 0;
    QString channelLayout;  // "5.1", "stereo"; "unknown" or empty when not stated
    double startTime = 0;
    double duration = 0;
    QString sampleAspect;  // "64:45"; empty or "0:1" when not stated
    QString pixelFormat;
    QString colorRange, colorSpace, colorPrimaries, colorTransfer;
    int rotation = 0;         // of the display matrix, degrees
    QString language, title;  // the stream's tags
    // Width over height as the picture is seen.
    double DisplayAspect() const;
};

struct ProbeResult {
    bool ok = false;
    QString format;  // the demuxer's names, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    double duration = 0;
    double startTime = 0;
    std::vector<ProbeStream> streams;
    QString Tag(const QString& key) const;
    const ProbeStream* First(const QString& type) const&;
    // The stream of a temporary result would die with it at the end of the statement.
    const ProbeStream* First(const QString& type) const&& = delete;
    QStringList tagKeys, tagValues;
};

ProbeResult Probe(const QString& path);
// Frames of the first video stream that ffprobe decodes with times in [from, to) (-1: open).
int CountVideoFrames(const QString& path, double from = -1, double to = -1);
// Key frames among the packets of the first video stream.
int CountKeyFrames(const QString& path);
// Whether the first packet of the first video stream is a key frame, so that the file plays
// from its start.
bool StartsWithKeyFrame(const QString& path);
// The hash of every picture of the first video stream, decoded by ffmpeg, in order (empty when
// ffmpeg fails).
QStringList PictureHashes(const QString& path);
// Whether ffmpeg decodes every stream of the file without a word of complaint.
bool DecodesCleanly(const QString& path);
// Whether the packet times of a stream (an ffprobe selector such as "v:0") never go backwards;
// false when ffprobe finds no packet of it.
bool PacketTimesMonotonic(const QString& path, const char* stream);
// Samples per channel of an audio stream, decoded by ffmpeg.
long long CountAudioSamples(const QString& path, int audioIndex = 0);
// Where the first sound stream's last packet ends, in samples, as the file states it: decoders
// give a last packet cut short by an edit list whole. -1 when ffprobe finds no packet.
long long StatedSoundEnd(const QString& path);
// The structural similarity (0 to 1) that ffmpeg finds between the picture of a at time ta and
// that of b at tb (times from the start of each file, as ffmpeg seeks), both as they are seen;
// -1 when ffmpeg cannot compare them.
double Ssim(const QString& a, double ta, const QString& b, double tb);
struct ProbeChapter {
    double start = 0, end = 0;
    QString title;
};
// The chapters of a file as ffprobe lists them.
std::vector<ProbeChapter> Chapters(const QString& path);

// The tone of a sound stream between two times (seconds of the file), in Hz, from how often its
// first channel, decoded by ffmpeg, crosses zero; -1 when ffmpeg cannot decode it.
double ToneOf(const QString& path, int audioIndex, double from, double to);
// ffprobe's lines (key=value) for the first video stream or its first picture, their side data
// among them; empty when ffprobe fails.
enum class TProbeOf : uint8_t { Stream, FirstFrame };
QStringList VideoProbeLines(const QString& path, TProbeOf what);

// The tones of the surround.mkv fixture, one for each channel in its layout's order.
inline constexpr int kSurroundTones[6] = {400, 500, 1000, 80, 630, 800};

// The amplitude (0 to 1) of each tone in each channel of a sound stream between two times,
// decoded by ffmpeg at 48 kHz: [channel][tone]. Empty when ffmpeg cannot decode it.
std::vector<std::vector<double>> ToneLevels(const QString& path, int audioIndex,
                                            const std::vector<int>& tones, double from, double to);
// Loudness (RMS, 0 to 1) of the first sound stream in windows of the given seconds.
std::vector<double> SoundLevels(const QString& path, double window);
// The luma plane of the first video frame at time t, as ffmpeg decodes it.
QByteArray LumaFrame(const QString& path, double t, int* width, int* height);
// The energy per pixel of that luma at the highest frequency rows can have: the teeth of two
// fields woven together. Near 0 for a progressive picture; -1 when ffmpeg cannot decode it.
double Combing(const QString& path, double t);

}  // namespace reelcast::test

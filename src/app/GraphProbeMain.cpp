// reelcast-graphprobe FILE: opens FILE through the graph decoder and writes what it holds as one
// record (backends/GraphProbeRecord.h). The programs run it for every file the graph is asked
// to read: a damaged file that crashes a GStreamer element takes this process down with it,
// never a batch or the window.
#include <sys/prctl.h>
#include <unistd.h>

#include <gst/gst.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "backends/GraphProbeRecord.h"
#include "ferrule/ferrule.h"
#include "quillon/quillon.h"

namespace {

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// GStreamer's lines (its standard error is open only when the program shows the libraries'
// lines) come as the program's own printer writes them.
void GstreamerLine(GstDebugCategory* category, GstDebugLevel level, const gchar*, const gchar*,
                   gint, GObject*, GstDebugMessage* message, gpointer) {
    const gchar* text = gst_debug_message_get(message);
    const size_t length = text ? std::strlen(text) : 0;
    std::fprintf(stderr, "gstreamer: %s %s: %s%s", gst_debug_level_get_name(level),
                 gst_debug_category_get_name(category), text ? text : "",
                 length > 0 && text[length - 1] == '\n' ? "" : "\n");
}

reelcast::TGraphProbeRecord Probe(const char* path) {
    reelcast::TGraphProbeRecord record;
    const uint32_t handle = DS_CreateFerruleHandle();
    if (!handle)
        return record;  // GStreamer does not start: the graph reads nothing
    // Kept for the open; answers false before it.
    static_cast<void>(DS_SetDecodeRange(handle, -1, -1));
    DecoderParameters p{};
    p.open_now = 1;
    p.file_name = path;
    p.deliver_video = p.deliver_audio = 1;
    const int32_t formats[] = {PixelFormatIYUV, PixelFormatYV12, PixelFormatYUY2, PixelFormatRGB32};
    std::copy(std::begin(formats), std::end(formats), p.video_formats);
    p.video_format_count = 4;
    record.opened = DS_SetFerruleParameters(handle, &p);
    if (record.opened)  // answers the info's own ok, which the record carries
        static_cast<void>(DS_GetMediaInfoFromHandle(handle, &record.info));
    // A file the graph did not open still tells the type it had no element for.
    record.reportRead = DS_GetDeliveryReport(handle, &record.report);
    // What a stream without an element to read it needs installed.
    if (!record.opened || (record.reportRead && record.report.missing_type[0]))
        record.pluginSets = DS_GetInstalledPluginSets();
    // Freeing cannot fail for a handle just made.
    static_cast<void>(DS_FreeFerruleHandle(handle));
    const GraphMediaInfo& info = record.info;
    if (!record.opened || !info.ok || !info.has_audio)
        return record;
    record.tracks = 1;
    record.trackRate[0] = info.sample_rate;
    record.trackChannels[0] = info.channels;
    const int streams = std::min<int>(info.audio_streams, reelcast::TGraphProbeRecord::kMostTracks);
    for (int i = 1; i < streams; ++i) {
        const uint32_t other = DS_CreateFerruleHandle();
        if (!other)
            break;
        GraphMediaInfo track{};
        const bool read = DS_SetAudioStream(other, i) && DS_SetFerruleParameters(other, &p) &&
                          DS_GetMediaInfoFromHandle(other, &track) && track.has_audio;
        static_cast<void>(DS_FreeFerruleHandle(other));
        if (!read)
            break;  // the streams before it are the ones the graph delivers
        record.trackRate[i] = track.sample_rate;
        record.trackChannels[i] = track.channels;
        record.tracks = i + 1;
    }
    return record;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    // A probe outliving its program would read on for nobody.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return 2;
    // Before GStreamer starts, so that its own printer writes nothing.
    gst_debug_remove_log_function(gst_debug_log_default);
    gst_debug_add_log_function(GstreamerLine, nullptr, nullptr);
    const reelcast::TGraphProbeRecord record = Probe(argv[1]);
    if (!WriteAll(STDOUT_FILENO, &record, sizeof record))
        return 1;
    // The answer is out: tearing GStreamer down would only cost time (and, under the leak
    // checker, report what GStreamer keeps for its life).
    std::_Exit(0);
}

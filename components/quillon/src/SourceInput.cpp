#include "SourceInput.h"

#include <cstring>

extern "C" {
#include <libavutil/opt.h>
}

namespace quillon {

namespace {

// Demuxers that follow names found inside the file: playlists and manifests (hls, dash, imf),
// lists (concat, also known as ffconcat), session descriptions (sdp), subtitle indexes that open
// the picture file beside them (vobsub) and recordings split over sibling files (mlv). Demuxers
// that do their own opening by name (image sequences, network sessions, devices) are recognised
// by their flags instead.
constexpr const char* kNamingDemuxers[] = {"concat", "dash", "hls", "imf", "mlv", "sdp", "vobsub"};

bool HasName(const char* names, const char* wanted) {
    // A demuxer's name may be a comma list of aliases.
    const size_t n = std::strlen(wanted);
    for (const char* p = names; p && *p;) {
        const char* end = std::strchr(p, ',');
        const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (len == n && std::strncmp(p, wanted, n) == 0)
            return true;
        p = end ? end + 1 : nullptr;
    }
    return false;
}

// Every demuxer FFmpeg has that reads only the file it is given, as FFmpeg's whitelist text.
const std::string& MediaDemuxers() {
    static const std::string list = [] {
        std::string names;
        void* it = nullptr;
        while (const AVInputFormat* f = av_demuxer_iterate(&it)) {
            if (ReadsOtherFiles(f))
                continue;
            if (!names.empty())
                names += ',';
            names += f->name;
        }
        return names;
    }();
    return list;
}

// Demuxers open further files through the context; only the source itself may be opened.
int OpenOnlyTheSource(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                      AVDictionary** options) {
    if (!url || !s->url || std::strcmp(url, s->url) != 0 || (flags & AVIO_FLAG_WRITE))
        return AVERROR(EPERM);
    AVDictionary* o = nullptr;
    if (options)
        av_dict_copy(&o, *options, 0);
    av_dict_set(&o, "protocol_whitelist", "file", 0);
    const int rc = avio_open2(pb, url, flags, &s->interrupt_callback, &o);
    av_dict_free(&o);
    return rc;
}

}  // namespace

bool ReadsOtherFiles(const AVInputFormat* demuxer) {
    if (!demuxer)
        return true;
    if (demuxer->flags & AVFMT_NOFILE)
        return true;
    if (demuxer->priv_class && AV_IS_INPUT_DEVICE(demuxer->priv_class->category))
        return true;
    for (const char* name : kNamingDemuxers)
        if (HasName(demuxer->name, name))
            return true;
    return false;
}

int OpenSource(FormatPtr& format, const std::string& path, AVIOInterruptCB interrupt) {
    format.reset();
    if (path.empty())
        return AVERROR(ENOENT);
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return AVERROR(ENOMEM);
    raw->io_open = OpenOnlyTheSource;
    raw->interrupt_callback = interrupt;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", MediaDemuxers().c_str(), 0);
    av_dict_set(&options, "enable_drefs", "0", 0);  // references to other files in QuickTime
    // The "file:" prefix keeps a name like "concat:a|b" or "http:x" a file name.
    const std::string url = "file:" + path;
    const int rc = avformat_open_input(&raw, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0)
        return rc;
    format.reset(raw);
    if (ReadsOtherFiles(raw->iformat)) {
        format.reset();
        return AVERROR(EPERM);
    }
    return 0;
}

}  // namespace quillon

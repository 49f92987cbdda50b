// Files that look like videos but name other files or addresses: playlists, lists, manifests and
// session descriptions. Neither decoder may follow them, through the command line or the engine:
// each is "cannot be read", no request reaches the web server they name, and nothing is written.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <functional>

#include "backends/VideoInfoReader.h"
#include "ferrule/ferrule.h"
#include "quillon/quillon.h"
#include "support/CliRun.h"
#include "support/HttpTestServer.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Where a hostile file points: a real video beside it and one elsewhere, and a web server
// that must never be asked.
struct Targets {
    QString nearby;   // file name of a video in the same folder
    QString faraway;  // absolute path of a video in another folder
    quint16 port;

    // The port goes in first and the path last, so the path is not searched for places to fill. An
    // empty path gives the server's root, ending in a slash.
    QString Url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(path);
    }
};

// The content is a function because the port and the temporary paths are known only once a test
// runs. The two flags tell which decoders the file is tried with; a row that leaves them out is
// tried with both.
struct HostileSource {
    const char* name;
    std::function<QByteArray(const Targets&)> content;
    bool forBuiltIn = true, forDirectShow = true;
};

// A complete playlist with a single three-second segment. The end mark tells a player that no more
// segments will come, so it would go straight to the one named.
QByteArray Hls(const QString& segment) {
    return ("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:3\n#EXT-X-MEDIA-SEQUENCE:0\n"
            "#EXTINF:3.0,\n" +
            segment + "\n#EXT-X-ENDLIST\n")
        .toUtf8();
}

// A script for FFmpeg's concat reader. The quotes keep a path with spaces in one piece, so the
// path itself must not hold a single quote.
QByteArray Concat(const QString& file) {
    return ("ffconcat version 1.0\nfile '" + file + "'\nduration 3\n").toUtf8();
}

// Several rows carry the extension of an ordinary video, such as a playlist named hls_nearby.mp4,
// so judging by extension alone would not be enough. Others keep the usual extension of their
// format.
const std::vector<HostileSource>& Sources() {
    static const std::vector<HostileSource> sources = {
        {"hls_nearby.mp4", [](const Targets& t) { return Hls(t.nearby); }},
        {"hls_faraway.avi", [](const Targets& t) { return Hls(t.faraway); }},
        {"hls_file_url.m3u8", [](const Targets& t) { return Hls("file://" + t.faraway); }},
        {"hls_web.m3u8", [](const Targets& t) { return Hls(t.Url("segment0.ts")); }},
        {"hls_variants.m3u8",
         [](const Targets& t) {
             // A playlist of playlists: a player that followed it would ask the server for
             // variant.m3u8 before it saw any segment.
             return ("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=320x240\n" +
                     t.Url("variant.m3u8") + "\n")
                 .toUtf8();
         }},
        {"concat_nearby.avi", [](const Targets& t) { return Concat(t.nearby); }},
        {"concat_web.mkv", [](const Targets& t) { return Concat(t.Url("part.mkv")); }},
        {"dash_web.mpd",
         [](const Targets& t) {
             // The inner address is relative to the outer one, so a player would ask for
             // /video.mp4 on the test server, starting with the index in its first bytes.
             return ("<?xml version=\"1.0\"?>\n"
                     "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
                     "mediaPresentationDuration=\"PT3S\" minBufferTime=\"PT1S\" "
                     "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\">\n"
                     "<BaseURL>" +
                     t.Url("") +
                     "</BaseURL>\n<Period><AdaptationSet mimeType=\"video/mp4\">"
                     "<Representation id=\"1\" bandwidth=\"100000\" codecs=\"avc1.42c01e\" "
                     "width=\"320\" height=\"240\"><BaseURL>video.mp4</BaseURL>"
                     "<SegmentBase indexRange=\"0-100\"/></Representation></AdaptationSet>"
                     "</Period></MPD>\n")
                 .toUtf8();
         }},
        {"smooth.ism",
         [](const Targets& t) {
             // The braces are part of the format: a player puts the bitrate and start time there
             // for each piece it requests. Durations count 10,000,000 units a second, so 30000000
             // is three seconds.
             return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SmoothStreamingMedia "
                     "MajorVersion=\"2\" MinorVersion=\"0\" Duration=\"30000000\">\n"
                     "<StreamIndex Type=\"video\" Url=\"" +
                     t.Url("QualityLevels({bitrate})/Fragments(video={start time})") +
                     "\" Chunks=\"1\" QualityLevels=\"1\" MaxWidth=\"320\" MaxHeight=\"240\">\n"
                     "<QualityLevel Index=\"0\" Bitrate=\"100000\" FourCC=\"H264\" "
                     "MaxWidth=\"320\" MaxHeight=\"240\" CodecPrivateData=\"00000001674D401FE88"
                     "02800B5011000000300100000030320F1831180000000168EBECB22C\"/>\n"
                     "<c d=\"30000000\"/>\n</StreamIndex>\n</SmoothStreamingMedia>\n")
                 .toUtf8();
         }},
        {"session.sdp",
         [](const Targets& t) {
             // The same port fills both places, the control address and the media line, because
             // arg replaces each occurrence of the marker. Opening such a session would mean using
             // the network, not reading a file.
             return QStringLiteral(
                        "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=clip\nc=IN IP4 127.0.0.1\n"
                        "t=0 0\na=control:rtsp://127.0.0.1:%1/clip\n"
                        "m=video %1 RTP/AVP 96\na=rtpmap:96 H264/90000\n")
                 .arg(t.port)
                 .toUtf8();
         }},
        // A numbered name makes FFmpeg read the sequence frames001.png, frames002.png...; the
        // other decoder reads the one picture, which is the file itself.
        {"frames%03d.png", [](const Targets&) { return QByteArray(); }, true, false},
    };
    return sources;
}

// A folder holding every hostile file, with the videos they point to.
class HostileFolder {
  public:
    // The server's port is read here once and written into the files, so the server must exist
    // before the folder.
    explicit HostileFolder(const HttpTestServer& server) {
        // The copies are real videos, so a decoder that did follow a list would find something
        // playable and the tests would notice. One is named by a bare file name, the other by its
        // full path in a separate folder.
        QFile::copy(Fixture("clip.avi"), dir_.File("nearby.avi"));
        QFile::copy(Fixture("clip.mp4"), elsewhere_.File("faraway.mp4"));
        const Targets targets{"nearby.avi", elsewhere_.File("faraway.mp4"), server.Port()};
        // The numbered picture is only an empty file at this point. The loop after this one must
        // come second, since it overwrites that file with a real picture; -y permits that, and
        // -update 1 makes FFmpeg use the name as it is, without putting a number in place of %03d.
        for (const HostileSource& s : Sources())
            dir_.Write(s.name, s.content(targets));
        // The picture sequence a numbered name stands for, and the named file, a picture too.
        for (const char* name : {"frames%03d.png", "frames001.png", "frames002.png"})
            EXPECT_TRUE(RunFfmpeg({"-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:duration=1",
                                   "-frames:v", "1", "-update", "1", dir_.File(name)}));
    }
    QString File(const char* name) const { return dir_.File(name); }

  private:
    TempDir dir_, elsewhere_;
};

// Ties the word used on the command line to the engine's mode, so both tests go through the same
// decoders.
struct DecoderChoice {
    const char* option;
    TDecoderMode mode;
};
const DecoderChoice kDecoders[] = {{"builtin", BuiltInOnly}, {"directshow", DirectShowOnly}};

// For frames%03d.png this is true with the built-in decoder and false with the other, which would
// rightly read the picture.
bool Tried(const HostileSource& s, const DecoderChoice& d) {
    return d.mode == BuiltInOnly ? s.forBuiltIn : s.forDirectShow;
}

}  // namespace

TEST(UntrustedSourceTest, TheCommandLineSkipsEveryListOrPlaylist) {
    // The server is declared first because the folder needs its port, and it stays up through all
    // the runs, so its count covers them all.
    HttpTestServer server;
    HostileFolder folder(server);
    TempDir home, out, work;
    for (const DecoderChoice& d : kDecoders) {
        for (const HostileSource& s : Sources()) {
            if (!Tried(s, d))
                continue;
            SCOPED_TRACE(std::string(s.name) + " with " + d.option);
            const CliRun r =
                RunCli({"-o", out.Path(), "--quiet", "--decoder", d.option, folder.File(s.name)},
                       home.Path(), work.Path());
            // A run whose only source is skipped ends with 1, unlike the 2 that a refused setting
            // gives.
            EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QString(s.name) + " cannot be read; skipped"))
                << r.err.toStdString();
            EXPECT_TRUE(QDir(out.Path()).isEmpty());
            EXPECT_TRUE(QDir(work.Path()).isEmpty());
        }
    }
    // Checked once for all files and both decoders. It counts connections, not requests, so even a
    // connection that asks for nothing fails the test.
    EXPECT_EQ(server.Connections(), 0);
    // The videos they name are read as themselves.
    const CliRun good =
        RunCli({"-o", out.Path(), "--quiet", folder.File("nearby.avi")}, home.Path(), work.Path());
    // A success from the same folder shows that the refusals came from the files' content and not
    // from where they lie.
    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
}

// Tries each file at two levels: through the engine's reader, then straight through each library's
// own interface, so a refusal made only in the reader would not be enough.
TEST(UntrustedSourceTest, TheEngineAndBothLibrariesRefuseThem) {
    HttpTestServer server;
    HostileFolder folder(server);
    for (const HostileSource& s : Sources()) {
        SCOPED_TRACE(s.name);
        // Kept in a variable because the libraries receive a bare pointer into it, which must stay
        // valid through the calls below.
        const QByteArray path = folder.File(s.name).toUtf8();
        for (const DecoderChoice& d : kDecoders) {
            if (!Tried(s, d))
                continue;
            TVideoInfoReader reader(folder.File(s.name));
            EXPECT_FALSE(reader.Read(true, d.mode)) << d.option;
        }
        if (s.forBuiltIn) {
            CodecDecoder* decoder = quillon_create_decoder(path.constData());
            // Starts zeroed, so the fields not set here are zero and not leftover memory.
            CodecOpenParams params{};
            params.version = 1;
            params.audio_wanted = 1;
            params.pixel_format = PixelFormatIYUV;
            // Creating the decoder only hands over the path; the refusal is expected from Open,
            // where anything but zero means failure.
            EXPECT_NE(decoder->ops->Open(decoder, &params), 0);
            // The decoder is freed although Open failed, since it was created separately.
            quillon_free_decoder(decoder);
        }
        if (s.forDirectShow) {
            GraphMediaInfo info{};
            // The meaning is the reverse of Open above: here zero is the failure.
            EXPECT_EQ(DS_GetMediaInfo(path.constData(), &info), 0);
        }
    }
    EXPECT_EQ(server.Connections(), 0);
}

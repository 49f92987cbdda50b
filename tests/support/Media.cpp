/*
 * Makes small test videos and sounds on demand with ffmpeg, and measures media files with ffprobe
 * and ffmpeg. Fixture turns a named recipe into a file in one folder on disk, where later calls
 * and other test processes find it; JoinedFixture and GraphCrashFixture derive further files from
 * such fixtures and store them beside it. A file already in that folder is used as it stands, even
 * after its recipe has changed. The measuring functions run a process and parse its text, samples
 * or pixels, and report failure through their result: false, -1, something empty, or a ProbeResult
 * that is not ok.
 */
#include "support/Media.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <map>

namespace reelcast::test {

namespace {

// Builds the input half of an ffmpeg command line, to which a recipe appends its output options.
// The order fixes the numbers used by "-map": with both given, the picture is input 0 and the
// sound input 1, so an input the recipe adds itself is number 2. With an empty video the sound
// becomes input 0.
QStringList Lavfi(const QString& video, const QString& audio) {
    QStringList args;
    if (!video.isEmpty())
        args << "-f"
             << "lavfi"
             << "-i" << video;
    if (!audio.isEmpty())
        args << "-f"
             << "lavfi"
             << "-i" << audio;
    return args;
}

// 75 pictures, 3 seconds at 25 a second. This string and kAudio are built during static
// initialisation and copied into the table on the first call of Recipes(), so no static
// initialiser of another source file may ask for a fixture.
const QString kVideo = "testsrc2=size=320x240:rate=25:duration=3";
// Bright and dark stripes moving right 8 pixels every fiftieth of a second, at the given rate.
QString Stripes(int rate) {
    // The stripes repeat every 64 pixels, 32 of luma 200 and then 32 of luma 40, and move 400
    // pixels a second: 8 between pictures at rate 50, 16 at rate 25. Y/8 brightens the picture
    // slowly downwards, by just under 30 at row 239, so the luma stays below 230. Chroma 128 makes
    // it grey. The commas inside the expression are escaped, as ffmpeg would otherwise take them
    // for the start of the next filter.
    return QStringLiteral(
               "nullsrc=size=320x240:rate=%1:duration=2,"
               "geq=lum='if(lt(mod(X-T*400\\,64)\\,32)\\,200\\,40)+Y/8':cb=128:cr=128")
        .arg(rate);
}
// The sine source gives a single channel, so a recipe that needs stereo has to ask for it with
// "-ac 2".
const QString kAudio = "sine=frequency=440:sample_rate=44100:duration=3";

// Makes one mono input per tone and joins them into a single 5.1 track. Input n carries the n-th
// tone and the join's map names its channel, so the order of kSurroundTones decides which speaker
// plays which tone, and there must be six of them to match inputs=6. FLAC is lossless, so no tone
// leaks into another channel through the coding.
QStringList SurroundRecipe() {
    QStringList args;
    for (const int tone : kSurroundTones)
        args << "-f"
             << "lavfi"
             << "-i" << QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=3").arg(tone);
    args << "-filter_complex"
         << "join=inputs=6:channel_layout=5.1:map=0.0-FL|1.0-FR|2.0-FC|3.0-LFE|4.0-BL|5.0-BR"
         << "-c:a"
         << "flac";
    return args;
}

// Every fixture: 3 seconds unless its recipe says otherwise. "@name" stands for "-i" and the path
// of another fixture.
const std::map<QString, QStringList>& Recipes() {
    // Built once, on the first call. The key is also the file's name, and its suffix matters:
    // Fixture keeps it on the temporary file, and ffmpeg picks the container by it where the
    // recipe has no "-f" for its output. Editing a recipe does not remake a file that is already
    // in the fixture folder; delete the old one to see the change.
    static const std::map<QString, QStringList> recipes = {
        {"clip.avi", Lavfi(kVideo, kAudio) << "-c:v"
                                           << "mpeg4"
                                           << "-q:v"
                                           << "5"
                                           << "-c:a"
                                           << "libmp3lame"
                                           << "-ac"
                                           << "2"},
        {"clip.mp4", Lavfi(kVideo, kAudio) << "-c:v"
                                           << "libx264"
                                           << "-preset"
                                           << "ultrafast"
                                           << "-pix_fmt"
                                           << "yuv420p"
                                           << "-c:a"
                                           << "aac"
                                           << "-ac"
                                           << "2"},
        {"clip.mkv", Lavfi(kVideo, kAudio) << "-c:v"
                                           << "libx264"
                                           << "-preset"
                                           << "ultrafast"
                                           << "-pix_fmt"
                                           << "yuv420p"
                                           << "-c:a"
                                           << "libvorbis"
                                           << "-ac"
                                           << "2"},
        {"clip.wmv", Lavfi(kVideo, kAudio) << "-c:v"
                                           << "wmv2"
                                           << "-b:v"
                                           << "800k"
                                           << "-c:a"
                                           << "wmav2"
                                           << "-ac"
                                           << "2"},
        {"clip.flv", Lavfi(kVideo, kAudio) << "-c:v"
                                           << "flv"
                                           << "-b:v"
                                           << "800k"
                                           << "-c:a"
                                           << "libmp3lame"
                                           << "-ac"
                                           << "2"},
        {"clip.mpg", Lavfi(kVideo, kAudio) << "-c:v"
                                           << "mpeg1video"
                                           << "-b:v"
                                           << "1500k"
                                           << "-c:a"
                                           << "mp2"
                                           << "-ac"
                                           << "2"},
        {"clip.rm", Lavfi(kVideo, kAudio) << "-c:v"
                                          << "rv10"
                                          << "-b:v"
                                          << "800k"
                                          << "-c:a"
                                          << "ac3"
                                          << "-ac"
                                          << "2"},
        {"tone.mp3", Lavfi({}, kAudio) << "-c:a"
                                       << "libmp3lame"
                                       << "-ac"
                                       << "2"},
        {"silent.mkv", Lavfi(kVideo, {}) << "-c:v"
                                         << "libx264"
                                         << "-preset"
                                         << "ultrafast"
                                         << "-pix_fmt"
                                         << "yuv420p"},
        {"twoaudio.mkv", Lavfi(kVideo, kAudio) << "-f"
                                               << "lavfi"
                                               << "-i"
                                               << "sine=frequency=880:sample_rate=22050:duration=3"
                                               << "-map"
                                               << "0:v"
                                               << "-map"
                                               << "1:a"
                                               << "-map"
                                               << "2:a"
                                               << "-c:v"
                                               << "libx264"
                                               << "-preset"
                                               << "ultrafast"
                                               << "-pix_fmt"
                                               << "yuv420p"
                                               << "-c:a:0"
                                               << "aac"
                                               << "-ac:a:0"
                                               << "2"
                                               << "-c:a:1"
                                               << "libvorbis"
                                               << "-ac:a:1"
                                               << "1"},
        // Two sound tracks of their own tone, length, rate, channels, language and title.
        {"tracks.mkv", Lavfi(kVideo, "sine=frequency=440:sample_rate=44100:duration=3")
                           << "-f"
                           << "lavfi"
                           << "-i"
                           << "sine=frequency=1000:sample_rate=48000:duration=2"
                           << "-map"
                           << "0:v"
                           << "-map"
                           << "1:a"
                           << "-map"
                           << "2:a"
                           << "-c:v"
                           << "libx264"
                           << "-preset"
                           << "ultrafast"
                           << "-pix_fmt"
                           << "yuv420p"
                           << "-c:a"
                           << "aac"
                           << "-ac:a:0"
                           << "2"
                           << "-ac:a:1"
                           << "1"
                           << "-metadata:s:a:0"
                           << "language=eng"
                           << "-metadata:s:a:0"
                           << "title=Main"
                           << "-metadata:s:a:1"
                           << "language=fre"
                           << "-metadata:s:a:1"
                           << "title=Commentary"},
        // Two sound tracks of their own tone, language and title, and a text subtitle track.
        {"languages.mkv",
         Lavfi(kVideo, kAudio)
             << "-f"
             << "lavfi"
             << "-i"
             << "sine=frequency=1000:sample_rate=48000:duration=3"
             << "-f"
             << "srt"
             << "-i"
             // "1 / 00:00:00,500 --> 00:00:02,000 / Hello", as a data URL: no file to write first.
             << "data:text/plain;base64,MQowMDowMDowMCw1MDAgLS0+IDAwOjAwOjAyLDAwMApIZWxsbwoK"
             << "-map"
             << "0:v"
             << "-map"
             << "1:a"
             << "-map"
             << "2:a"
             << "-map"
             << "3:s"
             << "-c:v"
             << "libx264"
             << "-preset"
             << "ultrafast"
             << "-pix_fmt"
             << "yuv420p"
             << "-c:a"
             << "aac"
             << "-ac:a:0"
             << "2"
             << "-ac:a:1"
             << "1"
             << "-c:s"
             << "srt"
             << "-metadata:s:a:0"
             << "language=eng"
             << "-metadata:s:a:0"
             << "title=Main"
             << "-metadata:s:a:1"
             << "language=fra"
             << "-metadata:s:a:1"
             << "title=Commentary"
             << "-metadata:s:s:0"
             << "language=eng"},
        // 5.1 sound whose every channel has a tone of its own (kSurroundTones, in the layout's
        // order: front left and right, centre, LFE, back left and right).
        {"surround.mkv", SurroundRecipe()},
        // HDR10: 10-bit HEVC in BT.2020 with PQ, its mastering display and light levels in
        // its messages (the container says nothing of them).
        {"hdr10.mkv",
         QStringList{
             "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-vf",
             "format=yuv420p10le", "-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
             "log-level=error:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc:"
             "master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)"
             "L(10000000,50):max-cll=1000,400",
             "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc"}},
        {"tophalf.avi", QStringList{"-f", "lavfi", "-i",
                                    "color=white:size=64x48:rate=25:duration=1,"
                                    "drawbox=x=0:y=24:w=64:h=24:color=black:t=fill"}
                            << "-c:v"
                            << "mpeg4"
                            << "-q:v"
                            << "2"},
        {"letterbox.avi",
         QStringList{"-f", "lavfi", "-i",
                     "testsrc2=size=320x180:rate=25:duration=2,pad=320:240:0:30:black"}
             << "-c:v"
             << "mpeg4"
             << "-q:v"
             << "2"},
        {"small.mp4", Lavfi("testsrc2=size=160x120:rate=25:duration=2",
                            "sine=frequency=660:sample_rate=22050:duration=2")
                          << "-c:v"
                          << "libx264"
                          << "-preset"
                          << "ultrafast"
                          << "-pix_fmt"
                          << "yuv420p"
                          << "-c:a"
                          << "aac"
                          << "-ac"
                          << "1"},
        {"snow.mkv", Lavfi(kVideo, {}) << "-c:v"
                                       << "snow"
                                       << "-pix_fmt"
                                       << "yuv420p"},
        // MPEG streams to be joined end to end, their timestamps restarting at each join, and one
        // whose clock wraps in the middle.
        {"part.ts", Lavfi("testsrc2=size=320x240:rate=25:duration=4",
                          "sine=frequency=440:sample_rate=44100:duration=4")
                        << "-c:v"
                        << "mpeg2video"
                        << "-b:v"
                        << "1500k"
                        << "-c:a"
                        << "mp2"
                        << "-ac"
                        << "2"},
        {"part.vob", Lavfi("testsrc2=size=320x240:rate=25:duration=4",
                           "sine=frequency=440:sample_rate=48000:duration=4")
                         << "-c:v"
                         << "mpeg2video"
                         << "-b:v"
                         << "1500k"
                         << "-c:a"
                         << "mp2"
                         << "-ac"
                         << "2"
                         << "-f"
                         << "vob"},
        {"wrap.ts", Lavfi("testsrc2=size=320x240:rate=25:duration=6",
                          "sine=frequency=440:sample_rate=44100:duration=6")
                        << "-c:v"
                        << "mpeg2video"
                        << "-b:v"
                        << "1500k"
                        << "-c:a"
                        << "mp2"
                        << "-ac"
                        << "2"
                        << "-output_ts_offset"
                        << "95441"},
        // Its index first: a cut-off copy still says how long the whole was.
        {"faststart.mp4", Lavfi("testsrc2=size=320x240:rate=25:duration=10",
                                "sine=frequency=440:sample_rate=44100:duration=10")
                              << "-c:v"
                              << "libx264"
                              << "-preset"
                              << "ultrafast"
                              << "-pix_fmt"
                              << "yuv420p"
                              << "-c:a"
                              << "aac"
                              << "-movflags"
                              << "+faststart"},
        // Videos a PSP plays: MPEG-4 at 29.97 pictures per second, and H.264 at 480 x 272.
        {"psp-mpeg4.mp4", Lavfi("testsrc2=size=320x240:rate=30000/1001:duration=3",
                                "sine=frequency=440:sample_rate=48000:duration=3")
                              << "-c:v"
                              << "mpeg4"
                              << "-q:v"
                              << "4"
                              << "-c:a"
                              << "aac"
                              << "-ac"
                              << "2"},
        {"psp-havc.mp4", Lavfi("testsrc2=size=480x272:rate=25:duration=3",
                               "sine=frequency=440:sample_rate=44100:duration=3")
                             << "-c:v"
                             << "libx264"
                             << "-preset"
                             << "ultrafast"
                             << "-pix_fmt"
                             << "yuv420p"
                             << "-c:a"
                             << "aac"
                             << "-ac"
                             << "2"},
        // A PSP's MPEG-4 video whose first picture is red over green and every later one blue
        // over green: a thumbnail shows which picture it was made of, and which way up.
        {"psp-first-red.mp4",
         Lavfi("color=c=green:s=320x240:r=30000/1001:d=1,"
               "drawbox=x=0:y=0:w=iw:h=ih/2:color=red:t=fill:enable='eq(n,0)',"
               "drawbox=x=0:y=0:w=iw:h=ih/2:color=blue:t=fill:enable='gte(n,1)'",
               "sine=frequency=440:sample_rate=48000:duration=1")
             << "-c:v"
             << "mpeg4"
             << "-q:v"
             << "4"
             << "-c:a"
             << "aac"
             << "-ac"
             << "2"},
        // Colour bars and a moving pattern at the sizes the previews are measured with.
        {"pal.avi", QStringList{"-f", "lavfi", "-i", "smptebars=size=720x576:rate=25:duration=2"}
                        << "-c:v"
                        << "mpeg4"
                        << "-q:v"
                        << "3"},
        {"vga.avi", QStringList{"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25:duration=2"}
                        << "-c:v"
                        << "mpeg4"
                        << "-q:v"
                        << "3"},
        // A size no preview divides evenly: an odd number of rows, columns not a multiple of 4.
        {"odd.avi", QStringList{"-f", "lavfi", "-i", "testsrc=size=718x405:rate=25:duration=2"}
                        << "-pix_fmt"
                        << "yuv420p"
                        << "-c:v"
                        << "ffv1"},
        // A DVD-like 16:9 PAL program stream (720 x 576, pixel aspect 64:45) whose sound starts
        // 0.2 s after its pictures, the whole file 0.5 s after time 0 as DVD multiplexers do.
        {"anamorphic.vob",
         QStringList{"-f",         "lavfi",
                     "-i",         "testsrc2=size=720x576:rate=25:duration=3",
                     "-f",         "lavfi",
                     "-itsoffset", "0.2",
                     "-i",         "sine=frequency=440:sample_rate=48000:duration=2.8",
                     "-vf",        "setsar=64/45",
                     "-c:v",       "mpeg2video",
                     "-g",         "12",
                     "-b:v",       "4M",
                     "-c:a",       "mp2",
                     "-ac",        "2",
                     "-f",         "vob"}},
        // A transport stream with B pictures and key pictures 0.6 s apart.
        {"gop.ts", Lavfi("testsrc2=size=320x240:rate=25:duration=3", kAudio) << "-c:v"
                                                                             << "mpeg2video"
                                                                             << "-g"
                                                                             << "15"
                                                                             << "-bf"
                                                                             << "2"
                                                                             << "-c:a"
                                                                             << "mp2"
                                                                             << "-ac"
                                                                             << "2"},
        // A phone clip held sideways: its display matrix turns it a quarter.
        {"rotated.mp4", QStringList{"@clip.mp4", "-c", "copy", "-metadata:s:v:0", "rotate=90"}},
        // Full-range (PC levels) H.264 with BT.709 colour, as phones and screen recorders write.
        {"fullrange.mkv", Lavfi("testsrc2=size=320x240:rate=25:duration=2",
                                "sine=frequency=440:sample_rate=44100:duration=2")
                              << "-c:v"
                              << "libx264"
                              << "-preset"
                              << "ultrafast"
                              << "-pix_fmt"
                              << "yuvj420p"
                              << "-colorspace"
                              << "bt709"
                              << "-color_primaries"
                              << "bt709"
                              << "-color_trc"
                              << "bt709"
                              << "-c:a"
                              << "aac"},
        // Another size, rate and channel count than the others.
        {"wide.mkv", Lavfi("testsrc2=size=256x144:rate=30:duration=2",
                           "sine=frequency=660:sample_rate=48000:duration=2")
                         << "-c:v"
                         << "libx264"
                         << "-preset"
                         << "ultrafast"
                         << "-pix_fmt"
                         << "yuv420p"
                         << "-c:a"
                         << "aac"
                         << "-ac"
                         << "6"},
        // Windows Media at the NTSC rate; ASF states no frame rate of its own.
        {"ntsc.wmv", Lavfi("testsrc2=size=320x240:rate=30000/1001:duration=2",
                           "sine=frequency=440:sample_rate=44100:duration=2")
                         << "-c:v"
                         << "wmv2"
                         << "-b:v"
                         << "800k"
                         << "-c:a"
                         << "wmav2"},
        // Twenty minutes at one picture a second: long enough for more pieces than a task may
        // have, yet small.
        {"sparse.mkv", Lavfi("testsrc2=size=64x48:rate=1:duration=1200", {}) << "-c:v"
                                                                             << "mpeg4"
                                                                             << "-q:v"
                                                                             << "10"},
        // Woven from 50 fields a second: MPEG-2 flagged interlaced with either field first, MPEG-4
        // that flags nothing; and the same stripes as progressive pictures.
        {"interlaced.mpg", Lavfi(Stripes(50), {}) << "-vf"
                                                  << "tinterlace=mode=interleave_top"
                                                  << "-c:v"
                                                  << "mpeg2video"
                                                  << "-flags"
                                                  << "+ilme+ildct"
                                                  << "-top"
                                                  << "1"
                                                  << "-q:v"
                                                  << "2"},
        {"interlaced-bff.mpg", Lavfi(Stripes(50), {}) << "-vf"
                                                      << "tinterlace=mode=interleave_bottom"
                                                      << "-c:v"
                                                      << "mpeg2video"
                                                      << "-flags"
                                                      << "+ilme+ildct"
                                                      << "-top"
                                                      << "0"
                                                      << "-q:v"
                                                      << "2"},
        {"combed.avi", Lavfi(Stripes(50), {}) << "-vf"
                                              << "tinterlace=mode=interleave_top"
                                              << "-c:v"
                                              << "mpeg4"
                                              << "-q:v"
                                              << "2"},
        {"moving.avi", Lavfi(Stripes(25), {}) << "-c:v"
                                              << "mpeg4"
                                              << "-q:v"
                                              << "2"},
        {"vorbis.mkv", Lavfi("testsrc2=size=64x48:rate=10:duration=1",
                             "sine=frequency=440:sample_rate=44100:duration=1")
                           << "-c:v"
                           << "libx264"
                           << "-preset"
                           << "ultrafast"
                           << "-c:a"
                           << "libvorbis"},
        {"long.avi", Lavfi("testsrc2=size=320x240:rate=25:duration=10",
                           "sine=frequency=440:sample_rate=44100:duration=10")
                         << "-c:v"
                         << "mpeg4"
                         << "-q:v"
                         << "5"
                         << "-c:a"
                         << "libmp3lame"
                         << "-ac"
                         << "2"},
    };
    return recipes;
}

// Creates the folder on each call if it is not there, so callers can write to it straight away.
// The result ends in "/" because they append bare file names. REELCAST_FIXTURE_DIR has to be a
// string literal, since QStringLiteral accepts nothing else.
QString FixtureFolder() {
    const QString folder = QStringLiteral(REELCAST_FIXTURE_DIR);
    QDir().mkpath(folder);
    return folder + u'/';
}

}  // namespace

// Decodes the whole file into ffmpeg's null output and expects silence. Error messages are merged
// into the one channel that is read, so a single complaint is enough to answer false. A process
// that cannot be started or runs longer than two minutes also gives false.
bool DecodesCleanly(const QString& path) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("ffmpeg",
            {"-hide_banner", "-loglevel", "error", "-nostdin", "-i", path, "-f", "null", "-"});
    if (!p.waitForFinished(120000))
        return false;
    const QByteArray said = p.readAll();
    // The exit code alone would not do: ffmpeg can report damaged data, carry on and still exit
    // with 0, which is why the output has to be empty as well.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && said.trimmed().isEmpty();
}

// Runs ffmpeg to its end and tells whether it exited with 0. With output given, the standard
// output is collected there and the error text kept apart, so that messages cannot land among raw
// samples or pixels; without it the two are merged and ignored. There is no overall time limit, so
// a command that never ends blocks the test.
bool RunFfmpeg(const QStringList& arguments, QByteArray* output) {
    QProcess p;
    p.setProgram("ffmpeg");
    p.setArguments(QStringList{"-hide_banner", "-loglevel", "error", "-nostdin"} + arguments);
    p.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::MergedChannels);
    p.start();
    // A program that cannot be started leaves *output as it was.
    if (!p.waitForStarted())
        return false;
    QByteArray data;
    // Waits in steps of a tenth of a second and moves what has arrived into data between them, as
    // raw sound or pictures can be large.
    while (!p.waitForFinished(100)) {
        if (output)
            data += p.readAllStandardOutput();
        // waitForFinished also answers false for a process that is no longer running, so without
        // this check the loop could go on for ever after ffmpeg has ended.
        if (p.state() == QProcess::NotRunning)
            break;
    }
    // Picks up what arrived between the last step and the end. This happens for a failed run too,
    // so *output may hold part of the data and callers have to look at the returned bool first.
    if (output)
        *output = data + p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Writes the bytes of a fixture end to end, copies times, without remuxing, so the timestamps
// start again at each join: three copies of a 4-second part hold 12 seconds whose clock runs from
// the start three times. The result is found again by name alone, so each combination of part and
// copies needs a name of its own. After a failure the path is still returned, though no file may
// be there.
QString JoinedFixture(const QString& name, const QString& part, int copies) {
    const QString path = FixtureFolder() + name;
    if (QFileInfo::exists(path))
        return path;
    QFile in(Fixture(part));
    if (!in.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << part.toStdString();
        return path;
    }
    const QByteArray bytes = in.readAll();
    // A random name in the same folder keeps parallel processes from writing to the same file and
    // lets the finished one be put in place by a plain rename. Only the complete file appears
    // under the final name.
    const QString temp = FixtureFolder() + QUuid::createUuid().toString(QUuid::Id128) + "." +
                         QFileInfo(name).suffix();
    QFile out(temp);
    bool ok = out.open(QIODevice::WriteOnly);
    // The first short write clears ok and ends the loop, and the partial file is removed below.
    for (int i = 0; ok && i < copies; ++i)
        ok = out.write(bytes) == bytes.size();
    // Closed before the rename, so buffered bytes are written out before the file can be seen
    // under its final name.
    out.close();
    // QFile::rename does not replace an existing file. If another process got there first it
    // fails, this copy is deleted, and the returned path names the other process's equal file.
    if (!ok || !QFile::rename(temp, path))
        QFile::remove(temp);
    return path;
}

// Copies vorbis.mkv with one byte altered: the channel count in the Vorbis identification header
// becomes 200. The file keeps its length, so the sizes and offsets recorded in the Matroska
// container still fit, and only the sound's header disagrees with the rest. Like the other
// fixtures it is made once and then reused.
QString GraphCrashFixture() {
    const QString path = FixtureFolder() + "vorbis-200-channels.mkv";
    if (QFileInfo::exists(path))
        return path;
    QFile in(Fixture("vorbis.mkv"));
    if (!in.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read vorbis.mkv";
        return path;
    }
    QByteArray bytes = in.readAll();
    // The identification header: packet type 1, "vorbis", a 32-bit version, then the channels.
    const qsizetype header = bytes.indexOf(QByteArray("\x01vorbis", 7));
    // The channel byte lies 11 bytes after the start of the match, so that position has to be
    // inside the file as well, not just the match itself.
    if (header < 0 || header + 11 >= bytes.size()) {
        ADD_FAILURE() << "no Vorbis header in vorbis.mkv";
        return path;
    }
    // 1 byte of packet type, 6 of "vorbis" and 4 of version come first, which puts the channel
    // count at offset 11. It is a single unsigned byte, so 200 fits.
    bytes[header + 11] = char(200);
    const QString temp = FixtureFolder() + QUuid::createUuid().toString(QUuid::Id128) + ".mkv";
    QFile out(temp);
    const bool ok = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    out.close();
    // As in JoinedFixture, a failed rename may just mean that another process has made the file;
    // the spare copy goes either way.
    if (!ok || !QFile::rename(temp, path))
        QFile::remove(temp);
    return path;
}

// Returns the path of a named fixture, making the file first if it is not there. Every failure is
// recorded with ADD_FAILURE, which does not stop the test, and the path is returned all the same,
// so a caller may go on with a file that does not exist.
QString Fixture(const QString& name) {
    const QString path = FixtureFolder() + name;
    if (QFileInfo::exists(path))
        return path;
    const auto it = Recipes().find(name);
    if (it == Recipes().end()) {
        ADD_FAILURE() << "no recipe for fixture " << name.toStdString();
        return path;
    }
    // Made under a private name and renamed, so parallel test programs never see half a file.
    const QString temp = FixtureFolder() + QUuid::createUuid().toString(QUuid::Id128) + "." +
                         QFileInfo(name).suffix();
    // Expands the "@name" entries: "@clip.mp4" becomes "-i" and the path of clip.mp4, which the
    // inner call makes first if need be. Recipes must therefore not refer to each other in a
    // circle.
    QStringList arguments;
    for (const QString& a : it->second) {
        if (a.startsWith(u'@'))
            arguments << "-i" << Fixture(a.mid(1));
        else
            arguments << a;
    }
    // The output path goes last because ffmpeg applies options to the file that follows them. A
    // failed run may leave part of a file, which is removed so that the next call starts afresh.
    if (!RunFfmpeg(arguments + QStringList{"-y", temp})) {
        QFile::remove(temp);
        ADD_FAILURE() << "ffmpeg could not make " << name.toStdString();
        return path;
    }
    // The rename refuses to replace an existing file. When it succeeds nothing is left under the
    // temporary name and the removal below does nothing; when it fails the removal clears the
    // spare copy.
    QFile::rename(temp, path);
    QFile::remove(temp);  // another process made it first
    return path;
}

// Asks ffprobe for the container and its streams as JSON and copies the fields the tests look at.
// A missing field gives an empty string or 0 rather than an error, so check ok before trusting the
// numbers. If ffprobe fails or takes more than a minute, the result comes back with its defaults.
ProbeResult Probe(const QString& path) {
    ProbeResult r;
    QProcess p;
    p.start("ffprobe",
            {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return r;
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    const QJsonObject format = root["format"].toObject();
    r.format = format["format_name"].toString();
    r.duration = format["duration"].toString().toDouble();
    r.startTime = format["start_time"].toString().toDouble();
    const QJsonObject tags = format["tags"].toObject();
    // tagKeys and tagValues are parallel lists: entry i of one belongs to entry i of the other,
    // which Tag() relies on.
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        r.tagKeys << it.key();
        r.tagValues << it.value().toString();
    }
    for (const QJsonValue v : root["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        ProbeStream ps;
        ps.type = s["codec_type"].toString();
        ps.codec = s["codec_name"].toString();
        ps.width = s["width"].toInt();
        ps.height = s["height"].toInt();
        // The rate comes as a fraction: "30000/1001" gives about 29.97. Streams without a rate say
        // "0/0", and the check on the divisor leaves frameRate at its default for them.
        const QStringList rate = s["avg_frame_rate"].toString().split('/');
        if (rate.size() == 2 && rate[1].toDouble() != 0)
            ps.frameRate = rate[0].toDouble() / rate[1].toDouble();
        ps.sampleRate = s["sample_rate"].toString().toInt();
        ps.channels = s["channels"].toInt();
        ps.channelLayout = s["channel_layout"].toString();
        ps.startTime = s["start_time"].toString().toDouble();
        ps.duration = s["duration"].toString().toDouble();
        ps.sampleAspect = s["sample_aspect_ratio"].toString();
        ps.pixelFormat = s["pix_fmt"].toString();
        ps.colorRange = s["color_range"].toString();
        ps.colorSpace = s["color_space"].toString();
        ps.colorPrimaries = s["color_primaries"].toString();
        ps.colorTransfer = s["color_transfer"].toString();
        const QJsonObject streamTags = s["tags"].toObject();
        ps.language = streamTags["language"].toString();
        ps.title = streamTags["title"].toString();
        // The rotation is not a field of the stream itself but sits in one of its side data
        // entries, next to others that have no such key.
        for (const QJsonValue d : s["side_data_list"].toArray())
            if (d.toObject().contains("rotation"))
                ps.rotation = d.toObject()["rotation"].toInt();
        // Streams keep the order of the file, so the n-th one of type "audio" here is the track
        // ffmpeg calls 0:a:n, counting from 0. ToneLevels depends on that.
        r.streams.push_back(ps);
    }
    // A file counts as probed once ffprobe has named its format; it may still have no streams.
    r.ok = !r.format.isEmpty();
    return r;
}

// Finds a tag whatever the case of its key, since containers differ in how they write them:
// "title" also finds "TITLE". The first match wins, and a missing tag gives a null string.
QString ProbeResult::Tag(const QString& key) const {
    for (qsizetype i = 0; i < tagKeys.size(); ++i)
        if (tagKeys[i].compare(key, Qt::CaseInsensitive) == 0)
            return tagValues[i];
    return {};
}

// Returns a pointer into streams, or null if there is no stream of that type. It holds only as
// long as this ProbeResult lives and its streams are not changed, so keep the result in a
// variable, as LumaFrame does.
const ProbeStream* ProbeResult::First(const QString& type) const& {
    for (const ProbeStream& s : streams)
        if (s.type == type)
            return &s;
    return nullptr;
}

// Decodes the first video stream and counts the pictures from "from" up to but not including "to",
// in seconds. A negative bound leaves that side open, so -1 and -1 count them all. Gives -1 if
// ffprobe fails, which is not the same as 0 pictures in the range.
int CountVideoFrames(const QString& path, double from, double to) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                        "frame=best_effort_timestamp_time:format=start_time", "-of", "json", path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return -1;
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    // Times from the start of the file, as our decoders give them.
    const double start = root["format"].toObject()["start_time"].toString().toDouble();
    int n = 0;
    for (const QJsonValue v : root["frames"].toArray()) {
        const double t = v.toObject()["best_effort_timestamp_time"].toString().toDouble() - start;
        // Both bounds are moved 1 ms earlier, because containers round their times. At 25 pictures
        // a second the range 1 to 2 takes those at 1.00 to 1.96, 25 in all; one stored as 0.9995
        // still counts as the first, and one stored as 1.9995 is left to the next range. Adjoining
        // ranges thus count each picture once.
        if ((from < 0 || t >= from - 1e-3) && (to < 0 || t < to - 1e-3))
            ++n;
    }
    return n;
}

// Gives one MD5 per decoded picture, in output order. Two files with equal lists show the same
// pictures bit for bit, whatever their containers or timestamps. An empty list means that ffmpeg
// failed or found no picture.
QStringList PictureHashes(const QString& path) {
    QByteArray out;
    if (!RunFfmpeg({"-i", path, "-map", "0:v", "-f", "framemd5", "-"}, &out))
        return {};
    QStringList hashes;
    // Lines starting with "#" are framemd5's header. The others are comma-separated with the hash
    // last; the fields before it, timestamps among them, are dropped so that they cannot make
    // equal pictures differ.
    for (const QByteArray& line : out.split('\n'))
        if (!line.startsWith('#') && !line.trimmed().isEmpty())
            hashes << QString::fromLatin1(line.split(',').last().trimmed());
    return hashes;
}

// Counts the key pictures of the first video stream from the packet flags, without decoding. With
// "p=0" the section name is left out of each line, so the flags come first and a key packet's line
// begins with "K". Gives -1 if ffprobe fails.
int CountKeyFrames(const QString& path) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=flags",
                        "-of", "csv=p=0", path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return -1;
    int n = 0;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith('K'))
            ++n;
    return n;
}

// Looks at one packet only: "%+#1" tells ffprobe to read from the start and stop after a single
// packet, so the answer is quick for long files too. A failed run gives false, the same as a first
// packet that is no key picture.
bool StartsWithKeyFrame(const QString& path) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-read_intervals", "%+#1",
                        "-show_entries", "packet=flags", "-of", "csv=p=0", path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return false;
    return p.readAllStandardOutput().startsWith('K');
}

// Checks that decoding times do not go backwards within one stream, chosen by an ffprobe specifier
// such as "v:0". Decoding times are used because presentation times rightly jump back and forth
// where there are B pictures. Equal times pass. A stream without any readable time gives false, so
// an empty file cannot pass by accident.
bool PacketTimesMonotonic(const QString& path, const char* stream) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries",
                        "packet=dts_time", "-of", "csv=p=0", path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return false;
    // Starts far below any real time, so that a stream may begin at a negative one.
    double last = -1e9;
    int packets = 0;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const double t = line.trimmed().toDouble(&ok);
        // Skips the empty piece after the last line break and packets whose time is "N/A"; neither
        // counts as a packet here.
        if (!ok)
            continue;
        // A step back of up to a microsecond is put down to rounding in the printed numbers.
        if (t < last - 1e-6)
            return false;
        last = t;
        ++packets;
    }
    return packets > 0;
}

// Decodes one sound track and counts its samples per channel at the track's own rate. audioIndex
// counts sound tracks from 0, not all streams. Mixing down to mono makes the count independent of
// the number of channels. Gives -1 if ffmpeg fails.
long long CountAudioSamples(const QString& path, int audioIndex) {
    QByteArray pcm;
    if (!RunFfmpeg(
            {"-i", path, "-map", QString("0:a:%1").arg(audioIndex), "-ac", "1", "-f", "s16le", "-"},
            &pcm))
        return -1;
    // Each 16-bit sample takes 2 bytes: one second at 44100 Hz is 88200 bytes and gives 44100.
    return pcm.size() / 2;
}

// Finds where the first sound track ends according to its packets, without decoding. The result is
// in units of the stream's time base, not in seconds. It is -1 if ffprobe fails or no packet
// states both a time and a duration.
long long StatedSoundEnd(const QString& path) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                        "packet=pts,duration", "-of", "csv=p=0", path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    long long end = -1;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        bool pts = false, duration = false;
        if (fields.size() >= 2) {
            // A field such as "N/A" converts to 0 and clears its flag, so the sum is used only
            // when both conversions worked. A packet at 2048 lasting 1024 ends at 3072; the
            // largest end is kept, whatever order the packets come in.
            const long long at = fields[0].toLongLong(&pts) + fields[1].toLongLong(&duration);
            if (pts && duration)
                end = std::max(end, at);
        }
    }
    return end;
}

// Gives the width to height ratio as seen on screen, taking the shape of the pixels into account.
// 720 x 576 with "64:45" is 720 * 1.4222 / 576, about 1.778 or 16:9. A missing, malformed or zero
// pixel aspect counts as square, and a height of 0 gives 0 instead of a division by zero.
double ProbeStream::DisplayAspect() const {
    const QStringList sar = sampleAspect.split(u':');
    double pixel = 1;
    if (sar.size() == 2 && sar[0].toDouble() > 0 && sar[1].toDouble() > 0)
        pixel = sar[0].toDouble() / sar[1].toDouble();
    return height > 0 ? width * pixel / height : 0;
}

// Compares the picture of a at ta with that of b at tb, both in seconds, and returns their
// structural similarity, 1 for identical pictures. Each time picks the first picture at or after
// it. Gives -1 if no pair could be compared, for instance when a time lies past the end of its
// file.
double Ssim(const QString& a, double ta, const QString& b, double tb) {
    // Pictures picked by time while decoding from the start: seeking is not exact in every
    // container (in a transport stream ffmpeg lands on the next key picture).
    auto picked = [](int input, double t, const char* label) {
        // Moves the chosen picture to time 0 in a common time base, so that ssim pairs the two
        // though they come from different times. The scaling makes the pixels square: 720 x 576
        // with an aspect of 64/45 becomes 1024 x 576. Without it an anamorphic picture would be
        // compared in its squeezed form.
        return QString(
                   "[%1:v]trim=start=%2,setpts=PTS-STARTPTS,settb=AVTB,scale=iw*sar:ih,"
                   "setsar=1[%3]")
            .arg(input)
            .arg(t, 0, 'f', 4)
            .arg(label);
    };
    QProcess p;
    // b is scaled to a's size, both as they are seen; the figures of the first pair go to stdout.
    p.start("ffmpeg",
            {"-hide_banner", "-nostdin", "-loglevel", "error", "-i", a, "-i", b, "-filter_complex",
             picked(0, ta, "a1") + ";" + picked(1, tb, "b1") +
                 ";[b1][a1]scale2ref[b2][a2];[a2][b2]ssim=stats_file=-",
             "-frames:v", "1", "-an", "-f", "null", "-"});
    if (!p.waitForFinished(60000))
        return -1;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        // A line of ssim's figures reads "n:1 Y:... All:0.98 (...)". The 4 skips "All:", and the
        // number ends at the next space. Only the first pair counts. Finding no such line is how a
        // failed run is noticed, as the exit code is not looked at.
        const qsizetype at = line.indexOf("All:");
        if (line.startsWith("n:1 ") && at >= 0)
            return line.mid(at + 4).split(' ').front().toDouble();
    }
    return -1;
}

// Reads the chapters in the order ffprobe lists them, with start and end in seconds and an empty
// title where there is none. A failed run gives an empty list, just like a file without chapters.
std::vector<ProbeChapter> Chapters(const QString& path) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-print_format", "json", "-show_chapters", path});
    std::vector<ProbeChapter> chapters;
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return chapters;
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (const QJsonValue v : root["chapters"].toArray()) {
        const QJsonObject c = v.toObject();
        chapters.push_back({c["start_time"].toString().toDouble(),
                            c["end_time"].toString().toDouble(),
                            c["tags"].toObject()["title"].toString()});
    }
    return chapters;
}

// Estimates the pitch in Hz of a single pure tone between two times in seconds, by counting how
// often the wave changes sign. A mixture of tones gives a number that need not match any of them,
// and digital silence gives 0. "pan" takes the first channel alone, so tones in other channels do
// not disturb the count. Gives -1 on failure; from must not be negative.
double ToneOf(const QString& path, int audioIndex, double from, double to) {
    constexpr int kRate = 48000;
    QByteArray pcm;
    if (!RunFfmpeg({"-i", path, "-map", QString("0:a:%1").arg(audioIndex), "-af", "pan=mono|c0=c0",
                    "-ar", QString::number(kRate), "-f", "s16le", "-"},
                   &pcm))
        return -1;
    const auto* samples = reinterpret_cast<const int16_t*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    // Seconds become sample positions: 0.5 to 1.5 is 24000 to 72000. The end is cut to the sound
    // there is, so "to" may lie beyond it.
    const auto first = static_cast<qsizetype>(from * kRate);
    const auto last = std::min(count, static_cast<qsizetype>(to * kRate));
    // Less than a tenth of a second, 4800 samples, is too little to count on. The difference is
    // negative when "from" lies past the end, so that case ends here too.
    if (last - first < kRate / 10)
        return -1;
    int crossings = 0;
    // Each sample is compared with the one before, hence the start at first + 1. Zero counts as
    // positive, so touching zero from above is no crossing.
    for (qsizetype i = first + 1; i < last; ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    // A full wave crosses zero twice. 880 crossings in one second are 440 waves, which gives 440
    // Hz.
    return crossings / 2.0 / (static_cast<double>(last - first) / kRate);
}

// Returns ffprobe's plain "key=value" lines for the first video stream, section markers such as
// "[STREAM]" included, so that tests can look for keys Probe does not copy. An empty list means
// that ffprobe failed.
QStringList VideoProbeLines(const QString& path, TProbeOf what) {
    QProcess p;
    QStringList args{"-v", "error", "-select_streams", "v:0"};
    // The frame view shows what the decoder learned from the picture data itself, such as light
    // levels carried in the stream's messages; the stream view describes the track as a whole.
    // Reading stops after one packet to keep the run short.
    if (what == TProbeOf::FirstFrame)
        args << "-read_intervals"
             << "%+#1"
             << "-show_frames";
    else
        args << "-show_streams";
    p.start("ffprobe", args << path);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Measures how strongly each given tone sounds in each channel between two times in seconds. The
// result is indexed by channel and then by the tone's position in tones, and 1.0 is a sine at full
// scale. It is empty if the track is missing, ffmpeg fails or the range holds less than a tenth of
// a second. As in ToneOf, from must not be negative.
std::vector<std::vector<double>> ToneLevels(const QString& path, int audioIndex,
                                            const std::vector<int>& tones, double from, double to) {
    constexpr int kRate = 48000;
    const ProbeResult probe = Probe(path);
    int channels = 0, seen = 0;
    // seen goes up only for sound streams, because the type is tested first, so this finds the
    // track that "0:a:N" selects. If there is none, channels stays 0 and the function returns
    // before starting ffmpeg.
    for (const ProbeStream& s : probe.streams)
        if (s.type == "audio" && seen++ == audioIndex)
            channels = s.channels;
    QByteArray pcm;
    if (channels < 1 || !RunFfmpeg({"-i", path, "-map", QString("0:a:%1").arg(audioIndex), "-ar",
                                    QString::number(kRate), "-f", "s16le", "-"},
                                   &pcm))
        return {};
    const auto* samples = reinterpret_cast<const int16_t*>(pcm.constData());
    // The samples of all channels are interleaved, so one moment takes 2 * channels bytes: 12 for
    // 5.1 sound.
    const qsizetype frames = pcm.size() / 2 / channels;
    const auto first = static_cast<qsizetype>(from * kRate);
    const auto last = std::min(frames, static_cast<qsizetype>(to * kRate));
    if (last - first < kRate / 10)
        return {};
    std::vector<std::vector<double>> levels(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        for (const int tone : tones) {
            // The tone's amplitude by correlation with its sine and cosine.
            double re = 0, im = 0;
            // Multiplying by both cosine and sine makes the result independent of the phase at
            // which the tone starts. Other tones average out to nothing when the range holds whole
            // periods of them and of this one, as one second does for tones of whole Hz; a short
            // or uneven range lets some of them through.
            for (qsizetype i = first; i < last; ++i) {
                // Sample i of channel c lies at i * channels + c. Dividing by 32768 brings it into
                // the range -1 to 1.
                const double v = samples[i * channels + c] / 32768.0;
                const double phase = 2 * M_PI * tone * static_cast<double>(i) / kRate;
                re += v * std::cos(phase);
                im += v * std::sin(phase);
            }
            // A sine of amplitude 0.5 over 48000 samples sums to 0.5 * 48000 / 2 = 12000, and 2 *
            // 12000 / 48000 gives 0.5 back.
            levels[static_cast<size_t>(c)].push_back(2 * std::hypot(re, im) /
                                                     static_cast<double>(last - first));
        }
    }
    return levels;
}

// Gives the loudness of the first sound track over time, as one RMS value for each stretch of
// "window" seconds, mixed to mono. At 8000 samples a second anything above 4 kHz is lost, which is
// enough to tell sound from silence. A window of 0.1 s is 800 samples, so 3 seconds give 30
// values.
std::vector<double> SoundLevels(const QString& path, double window) {
    QByteArray pcm;
    if (!RunFfmpeg({"-i", path, "-map", "0:a:0", "-ac", "1", "-ar", "8000", "-f", "s16le", "-"},
                   &pcm))
        return {};
    const auto* samples = reinterpret_cast<const int16_t*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    const auto per = static_cast<qsizetype>(window * 8000);
    std::vector<double> levels;
    // Only full windows are measured, so a shorter rest at the end is dropped. A window too short
    // for one sample makes per 0, and the check on it keeps the loop from standing still for ever.
    for (qsizetype from = 0; per > 0 && from + per <= count; from += per) {
        double sum = 0;
        // The sum is kept as a double because a few squares of loud samples, each up to 32768 *
        // 32768, would overflow an int.
        for (qsizetype i = from; i < from + per; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        // A full-scale sine gives about 0.707, not 1, since this is the root mean square and not
        // the peak.
        levels.push_back(std::sqrt(sum / per) / 32768.0);
    }
    return levels;
}

// Decodes one picture and returns its brightness plane, one byte per pixel, row by row without
// padding. width and height must not be null; they are set once ffmpeg has succeeded and keep
// their old values if it fails or there is no video. An empty result means there is no picture to
// look at.
QByteArray LumaFrame(const QString& path, double t, int* width, int* height) {
    const ProbeResult probe = Probe(path);
    const ProbeStream* v = probe.First("video");
    if (!v)
        return {};
    QByteArray luma;
    // Seeking to 0 is not the same as reading from the start in every container.
    const QStringList seek = t > 0 ? QStringList{"-ss", QString::number(t)} : QStringList{};
    // "-ss" stands before "-i" so that it applies to the input and seeks there, instead of
    // decoding and discarding everything up to t.
    if (!RunFfmpeg(seek + QStringList{"-i", path, "-map", "0:v:0", "-frames:v", "1", "-f",
                                      "rawvideo", "-pix_fmt", "yuv420p", "-"},
                   &luma))
        return {};
    *width = v->width;
    *height = v->height;
    // In yuv420p the brightness plane comes first, followed by two colour planes of a quarter of
    // its size. For 320 x 240 that is 76800 + 2 * 19200 bytes, of which the first 76800 are kept.
    // Fewer bytes than one plane means no whole picture was decoded.
    const qsizetype size = static_cast<qsizetype>(v->width) * v->height;
    return luma.size() >= size ? luma.left(size) : QByteArray();
}

// Measures how far even and odd rows differ, as they do in a moving picture woven from two fields.
// Each column is summed with alternating signs: where neighbouring rows are alike they cancel, and
// where they belong to different moments the difference adds up. The result is a mean per pixel,
// near 0 for a smooth picture, or -1 if there is none.
double Combing(const QString& path, double t) {
    int w = 0, h = 0;
    const QByteArray luma = LumaFrame(path, t, &w, &h);
    if (w <= 0 || h <= 0 || luma.size() < w * h)
        return -1;
    double sum = 0;
    for (int x = 0; x < w; ++x) {
        int alternating = 0;
        for (int y = 0; y < h; ++y) {
            // Read as unsigned because char may be signed, which would turn a brightness of 200
            // into -56.
            const int v = static_cast<unsigned char>(luma[y * w + x]);
            alternating += y % 2 ? -v : v;
        }
        // The absolute value is taken per column, so that columns where the even rows are brighter
        // do not cancel those where the odd rows are.
        sum += std::abs(alternating);
    }
    // For a column of 240 rows with 200 on the even and 40 on the odd ones the sum is 120 * 160 =
    // 19200, or 80 per pixel. An evenly lit column gives 0.
    return sum / (static_cast<double>(w) * h);
}

}  // namespace reelcast::test

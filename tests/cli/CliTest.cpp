/*
 * Runs reelcast-cli on small fixture files and judges it by its exit code, its two output streams
 * and the files it leaves, which Probe reads separately. Exit code 0 means everything converted, 1
 * that a source or a task failed, and 2 that the command line was refused. Each test has its own
 * temporary home, so profiles of the user do not interfere. Runs in one test may share an output
 * folder, and then a name already taken is numbered: clip.mp4 is followed by clip_1.mp4.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/CliRun.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast::test;

// Empty output would still split into one empty line, so it is the check for three fields that
// catches it.
TEST(CliTest, ListsTheCatalogue) {
    TempDir home;
    const CliRun r = RunCli({"--list-profiles"}, home.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.trimmed().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        const QStringList fields = line.split('\t');
        ASSERT_EQ(fields.size(), 3) << line.toStdString();
        // Two slashes mean three parts: group, container and name, as in "General Video/MP4/MP4
        // Video (H.264 + AAC)". This is the path that -p accepts.
        EXPECT_EQ(fields[0].count('/'), 2) << line.toStdString();
        EXPECT_TRUE(fields[1].endsWith(".xml"));
    }
}

// A profile of one's own (as the window saves it) is listed under "My Profiles" and converts.
TEST(CliTest, ListsAndConvertsWithAProfileOfOnesOwn) {
    TempDir home, out;
    // The profile is made from a shipped one by changing its name and one default, so it stays
    // complete and valid if the format of the files grows.
    QByteArray xml = TempDir::Read(REELCAST_PROGRAM_DIR "/profiles/MP4_H264_AAC.xml");
    // replace() does nothing when the text is absent, so without this check a changed name in the
    // shipped file would make the test fail much later and less clearly.
    ASSERT_TRUE(xml.contains("Name=\"MP4 Video (H.264 + AAC)\""));
    xml.replace("Name=\"MP4 Video (H.264 + AAC)\"", "Name=\"Big phone\"");
    const QByteArray size = "<s Type=\"string\"";
    const QByteArray original = "DefaultValue=\"auto\"";
    // The search for the default begins at the element s, so an "auto" belonging to an earlier key
    // is passed over. The replacement by position then changes this one place and leaves later
    // ones alone.
    const qsizetype at = xml.indexOf(original, xml.indexOf(size));
    ASSERT_GT(at, 0);
    xml.replace(at, original.size(), "DefaultValue=\"640x480\"");
    const QString own = home.Write(".local/share/Reelcast/profiles/Big_phone.xml", xml);

    const CliRun list = RunCli({"--list-profiles"}, home.Path());
    EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
    // The listed name comes from the Name attribute, "Big phone" with a space, and not from the
    // file name Big_phone.xml. The line ends with the file's path and the extension of the
    // outputs.
    EXPECT_TRUE(list.out.contains("My Profiles/MP4/Big phone\t" + own + "\tmp4\n"))
        << list.out.toStdString();

    const CliRun r = RunCli({"-o", out.Path(), "--quiet", "-p", "My Profiles/MP4/Big phone",
                             "--set", "preset=ultrafast", Fixture("clip.avi")},
                            home.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const ProbeResult probe = Probe(out.File("clip.mp4"));
    ASSERT_TRUE(probe.ok);
    ASSERT_NE(probe.First("video"), nullptr);
    EXPECT_EQ(probe.First("video")->codec, "h264");
    // No size is given on the command line, so 640x480 can come just from the default edited into
    // the profile.
    EXPECT_EQ(probe.First("video")->width, 640);
    EXPECT_EQ(probe.First("video")->height, 480);

    // A file put there by hand that the rules refuse is not offered.
    xml.replace("Name=\"Big phone\"", "Name=\"Broken\"");
    // Starts from the valid profile and changes the size to one that is out of bounds, so the size
    // is the reason for the refusal and not some other damage.
    xml.replace("DefaultValue=\"640x480\"", "DefaultValue=\"99999x99999\"");
    home.Write(".local/share/Reelcast/profiles/Broken.xml", xml);
    const CliRun again = RunCli({"--list-profiles"}, home.Path());
    // One refused file must not hide the good profile next to it.
    EXPECT_TRUE(again.out.contains("My Profiles/MP4/Big phone\t"));
    EXPECT_FALSE(again.out.contains("Broken")) << again.out.toStdString();
}

// No -p is given, so the MP4 name and the H.264 video show which profile is the default.
TEST(CliTest, ConvertsWholeFilesWithTheDefaultProfileAndMetadata) {
    TempDir home, out;
    const CliRun r = RunCli(
        {"-o", out.Path(), "--title", "Harbour", "--quiet", Fixture("clip.avi")}, home.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty());  // quiet
    const ProbeResult probe = Probe(out.File("clip.mp4"));
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.First("video")->codec, "h264");
    // The tolerance leaves room for lengths being rounded to whole video and sound frames.
    EXPECT_NEAR(probe.duration, 3.0, 0.15);
    EXPECT_EQ(probe.Tag("title"), "Harbour");
}

TEST(CliTest, HelpAndTheLibrariesLogLines) {
    TempDir home, out;
    // Help is a result and not an error: it goes to standard output with status 0 and leaves
    // standard error empty.
    for (const char* option : {"-h", "--help"}) {
        const CliRun help = RunCli({option}, home.Path());
        EXPECT_EQ(help.exitCode, 0) << option;
        EXPECT_TRUE(help.out.startsWith("Usage: reelcast-cli")) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains("--verbose"));
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
    }
    // The encoder's statistics are library log lines: hidden unless asked for, through either
    // decoder.
    for (const char* decoder : {"builtin", "directshow"}) {
        // With --quiet the program's own progress and summary are gone, so any text on standard
        // error would be a library line that slipped through.
        const CliRun quiet = RunCli({"-o", out.Path(), "--quiet", "--decoder", decoder, "--set",
                                     "preset=ultrafast", Fixture("small.mp4")},
                                    home.Path());
        EXPECT_EQ(quiet.exitCode, 0) << decoder;
        EXPECT_TRUE(quiet.err.isEmpty()) << decoder << ": " << quiet.err.toStdString();
    }
    // x265 writes its figures to standard error itself, past FFmpeg's log.
    const CliRun hevc =
        RunCli({"-o", out.Path(), "--quiet", "-p", "General Video/MKV/MKV Video (H.265 + AAC)",
                "--set", "preset=ultrafast", Fixture("small.mp4")},
               home.Path());
    EXPECT_EQ(hevc.exitCode, 0);
    // Hiding FFmpeg's log is not enough for this encoder, so the check fails if its direct writing
    // is no longer dealt with.
    EXPECT_TRUE(hevc.err.isEmpty()) << hevc.err.toStdString();
    // GStreamer's FFmpeg plug-in, which the GStreamer decoder loads, takes FFmpeg's log over as
    // it loads; the encoder's lines still come as FFmpeg's.
    for (const char* decoder : {"builtin", "directshow"}) {
        // The two options do not cancel each other: --quiet drops the progress and the summary,
        // while --verbose lets the libraries' lines through.
        const CliRun verbose = RunCli(
            {"-o", out.Path(), "--quiet", "--verbose", "--decoder", decoder, Fixture("small.mp4")},
            home.Path());
        EXPECT_EQ(verbose.exitCode, 0) << decoder;
        // The prefix "ffmpeg: " is followed by FFmpeg's own label for the encoder, so the match
        // shows both who printed the line and where it came from.
        EXPECT_TRUE(verbose.err.contains("ffmpeg: [libx264"))
            << decoder << ": " << verbose.err.toStdString();
    }
}

TEST(CliTest, GstreamerLinesOnlyThroughTheProgramsOwnPrinter) {
    // GST_DEBUG asks GStreamer for lines on the plug-ins it loads; its own printer never
    // writes them. (The first run makes the plug-in registry of this home, which GStreamer's
    // scanner does with its own printer.)
    // The graph decoder reads the file, so that GStreamer loads its plug-ins.
    TempDir home, out;
    const QStringList graph = {"-o", out.Path(), "--quiet", "--decoder", "directshow"};
    // Must come before the runs with GST_DEBUG. Later runs find the registry in the same home and
    // need no scan, whose lines would otherwise appear without the program's prefix.
    ASSERT_EQ(RunCli(graph + QStringList{Fixture("small.mp4")}, home.Path()).exitCode, 0);
    // Level 4 is GStreamer's INFO, limited to the category for plug-in loading, so the lines are
    // predictable and few.
    const QStringList chatty = {"GST_DEBUG=GST_PLUGIN_LOADING:4"};
    const CliRun quiet = RunCli(graph + QStringList{Fixture("small.mp4")}, home.Path(), {}, chatty);
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.toStdString();
    const CliRun verbose =
        RunCli(graph + QStringList{"--verbose", Fixture("small.mp4")}, home.Path(), {}, chatty);
    EXPECT_EQ(verbose.exitCode, 0);
    // Proves that the variable had its effect. Without this, the quiet run above would pass even
    // if GStreamer had had nothing to say.
    EXPECT_TRUE(verbose.err.contains("GST_PLUGIN_LOADING: ")) << verbose.err.toStdString();
    // Finding one prefixed line is not enough: the same message could be printed a second time by
    // GStreamer itself, so each line of the category is checked.
    for (const QString& line : verbose.err.split('\n')) {
        if (line.contains("GST_PLUGIN_LOADING")) {
            EXPECT_TRUE(line.startsWith("gstreamer: ")) << line.toStdString();
        }
    }
}

TEST(CliTest, BuiltInDecoderConvertsWithoutGstreamersPlugins) {
    // No plug-in to be found: the built-in decoder needs none of them to start or to convert,
    // while the graph decoder cannot read a thing.
    TempDir home, out, noPlugins;
    // Both search paths point to an empty folder. The registry gets its own file as well, so that
    // a cached list of the system's plug-ins is not used.
    const QStringList hidden = {"GST_PLUGIN_SYSTEM_PATH_1_0=" + noPlugins.Path(),
                                "GST_PLUGIN_PATH_1_0=" + noPlugins.Path(),
                                "GST_REGISTRY_1_0=" + home.File("registry.bin")};
    // Two containers are tried, since a decoder could manage one without plug-ins and still fail
    // on the other.
    for (const char* fixture : {"small.mp4", "clip.avi"}) {
        const ProbeResult source = Probe(Fixture(fixture));
        ASSERT_TRUE(source.ok) << fixture;
        const CliRun built =
            RunCli({"-o", out.Path(), "--quiet", "--decoder", "builtin", "-p",
                    "General Video/AVI/AVI Video (MPEG-4 + MP3)", Fixture(fixture)},
                   home.Path(), {}, hidden);
        EXPECT_EQ(built.exitCode, 0) << fixture << ": " << built.err.toStdString();
        // The output keeps the source's base name with the extension of the profile: small.mp4
        // becomes small.avi.
        const ProbeResult made =
            Probe(out.File(QFileInfo(fixture).completeBaseName() + QStringLiteral(".avi")));
        ASSERT_TRUE(made.ok) << fixture;
        EXPECT_NE(made.First("video"), nullptr) << fixture;
        EXPECT_NE(made.First("audio"), nullptr) << fixture;
        // Compared with the source's own length and not a fixed number, because the two fixtures
        // differ.
        EXPECT_NEAR(made.duration, source.duration, 0.2) << fixture;
    }
    const CliRun graph =
        RunCli({"-o", out.Path(), "--quiet", "--decoder", "directshow", Fixture("small.mp4")},
               home.Path(), {}, hidden);
    // The same environment has to stop the graph decoder; otherwise the plug-ins were not really
    // hidden and the conversions above would prove nothing.
    EXPECT_NE(graph.exitCode, 0) << graph.err.toStdString();
    // A crash shows as a negative code, which the check for "not zero" alone would accept. The
    // program has to end by itself with an error.
    EXPECT_GE(graph.exitCode, 0) << "the graph decoder without plug-ins crashed";
}

TEST(CliTest, SplitsByTimeWithProgress) {
    TempDir home, out;
    // A bare "4" means seconds, beside the minutes and seconds form such as 0:02. Without --quiet
    // the progress goes to standard error.
    const CliRun r = RunCli({"-o", out.Path(), "-p", "General Video/AVI/AVI Video (MPEG-4 + MP3)",
                             "--split-time", "4", "--set", "b=600", Fixture("long.avi")},
                            home.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("task 1 of 1")) << r.err.toStdString();
    // The source lasts 10 s, so pieces of 4 s leave a last one of 2 s, which is written as it is
    // and neither dropped nor joined to the one before.
    const double expected[] = {4, 4, 2};
    for (int i = 0; i < 3; ++i) {
        // Pieces are numbered from 1 while the array starts at 0, hence i + 1: long_segment_1.avi
        // is compared with expected[0].
        const ProbeResult probe = Probe(out.File(QString("long_segment_%1.avi").arg(i + 1)));
        ASSERT_TRUE(probe.ok) << i;
        EXPECT_NEAR(probe.duration, expected[i], 0.15) << i;
    }
}

TEST(CliTest, MergesIntoOneOutput) {
    TempDir home, out;
    const CliRun r =
        RunCli({"-o", out.Path(), "--merge", "--quiet", Fixture("clip.avi"), Fixture("small.mp4")},
               home.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The merged file is named after the first source. Its length is the sum of about 3 s from
    // clip.avi and 2 s from small.mp4.
    const ProbeResult probe = Probe(out.File("clip(MergedVideo).mp4"));
    ASSERT_TRUE(probe.ok);
    EXPECT_NEAR(probe.duration, 5.0, 0.2);
}

TEST(CliTest, ABadFileAmongGoodOnesIsReportedAndSkipped) {
    TempDir home, out;
    const QString bad = out.Write("broken.avi", QByteArray(5000, 'x'));
    // The bad file comes first, so the run has to go on past it to reach the good one.
    const CliRun r = RunCli({"-o", out.Path(), "--quiet", bad, Fixture("small.mp4")}, home.Path());
    EXPECT_EQ(r.exitCode, 1);
    // --quiet silences progress and summary but not errors; a skipped source must still be named.
    EXPECT_TRUE(r.err.contains("broken.avi cannot be read")) << r.err.toStdString();
    EXPECT_TRUE(Probe(out.File("small.mp4")).ok);
}

// An interlaced source comes out progressive unless the command line says off.
TEST(CliTest, DeinterlacesUnlessToldOff) {
    TempDir home;
    // The empty list is the default, which has to behave like "on".
    const QStringList choices[] = {{}, {"--deinterlace", "on"}, {"--deinterlace", "off"}};
    for (const QStringList& choice : choices) {
        // A new folder for each choice, so that the output is called interlaced.avi each time and
        // is not numbered.
        TempDir out;
        const CliRun r = RunCli(QStringList{"-o", out.Path(), "--quiet", "-p",
                                            "General Video/AVI/AVI Video (MPEG-4 + MP3)"} +
                                    choice + QStringList{Fixture("interlaced.mpg")},
                                home.Path());
        const std::string what = choice.join(' ').toStdString();
        ASSERT_EQ(r.exitCode, 0) << what << r.err.toStdString();
        const QString output = out.File("interlaced.avi");
        // Equal counts mean one frame out for each frame in. A filter that made a frame of each
        // field would double the number.
        EXPECT_EQ(CountVideoFrames(output), CountVideoFrames(Fixture("interlaced.mpg"))) << what;
        const double combing = Combing(output, 1.0);
        // A negative figure would slip through the "less than 3" below, so it is ruled out first.
        EXPECT_GE(combing, 0) << what;
        // The limits lie far apart, 3 and 15, so a small change in encoding does not turn one
        // result into the other. The "off" case also shows that the source really is interlaced
        // and that the measure notices it.
        if (choice.contains("off"))
            EXPECT_GT(combing, 15) << what;
        else
            EXPECT_LT(combing, 3) << what;
    }
    const CliRun bad =
        RunCli({"--deinterlace", "sometimes", Fixture("interlaced.mpg")}, home.Path());
    // An unknown word is refused with the name of the option, not taken as on or off.
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains("--deinterlace")) << bad.err.toStdString();
}

TEST(CliTest, FailedTasksAndUsageErrors) {
    TempDir home, out;
    // The test makes no a.avi. The status is nevertheless 2 and not 1, so the fault in the command
    // line decides the result.
    const CliRun usage = RunCli({"--zoom", "wide", "a.avi"}, home.Path());
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.contains("--zoom")) << usage.err.toStdString();
    const CliRun profile = RunCli({"-p", "No/Such/Profile", "a.avi"}, home.Path());
    EXPECT_EQ(profile.exitCode, 2);
    // The source exists here, so the unknown key is what gets the command refused.
    const CliRun set = RunCli({"--set", "nosuchkey=1", Fixture("clip.avi")}, home.Path());
    EXPECT_EQ(set.exitCode, 2);

    // An output the encoder cannot make (RealVideo 1.0 takes sizes in multiples of 16): the task
    // fails and says why.
    const CliRun failed =
        RunCli({"-o", out.Path(), "--quiet", "-p", "Web Video/RM/RM Video (RealVideo)", "--set",
                "vcodec=2", "--set", "s=324x244", Fixture("clip.avi")},
               home.Path());
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains("clip.avi:")) << failed.err.toStdString();
}

TEST(CliTest, SaysWhichOfSeveralSoundTracksItConverts) {
    TempDir home, out;
    // The half-second segment keeps the run short and puts "_segment_1" in the name. The note
    // about the tracks is a warning: it comes in spite of --quiet, and the status stays 0.
    const CliRun r = RunCli({"-o", out.Path(), "-p", "Audio Only/WAV/WAV Audio", "--segment",
                             "0-0.5", "--quiet", Fixture("twoaudio.mkv")},
                            home.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("has 2 sound tracks; the first one is converted"))
        << r.err.toStdString();
    const ProbeResult probe = Probe(out.File("twoaudio_segment_1.wav"));
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.First("audio")->channels, 2);  // the first track's, not the mono second
}

// --audio-tracks keeps the tracks asked for, with their tags, where the format holds several; a
// format of one says it takes the first of them.
TEST(CliTest, KeepsTheSoundTracksAskedFor) {
    TempDir home, out;
    // The tracks are asked for in reverse, to show that the order given is kept and not the order
    // in the source.
    const CliRun all = RunCli({"-o", out.Path(), "-p", "General Video/MKV/MKV Video (H.264 + AAC)",
                               "--audio-tracks", "2,1", "--quiet", Fixture("tracks.mkv")},
                              home.Path());
    EXPECT_EQ(all.exitCode, 0) << all.err.toStdString();
    const ProbeResult probe = Probe(out.File("tracks.mkv"));
    ASSERT_TRUE(probe.ok);
    QStringList languages;
    for (const ProbeStream& s : probe.streams)
        if (s.type == "audio")
            languages << s.language;
    // Track 1 is English and track 2 French, so "2,1" gives French first. The languages also show
    // that the tags moved along with their tracks.
    EXPECT_EQ(languages, (QStringList{"fre", "eng"}));

    // Asking for more tracks than the format can hold is no error: the first is converted, a
    // message says so, and the status is 0.
    const CliRun one = RunCli({"-o", out.Path(), "-p", "Web Video/FLV/Flash Video (FLV1 + MP3)",
                               "--audio-tracks", "all", "--quiet", Fixture("tracks.mkv")},
                              home.Path());
    EXPECT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_TRUE(one.err.contains("FLV files hold one sound track; only track 1 is converted"))
        << one.err.toStdString();
    // The source has two sound tracks, so 3 is the first number that does not exist.
    const CliRun missing =
        RunCli({"-o", out.Path(), "-p", "General Video/MKV/MKV Video (H.264 + AAC)",
                "--audio-tracks", "3", "--quiet", Fixture("tracks.mkv")},
               home.Path());
    EXPECT_TRUE(missing.err.contains("has no sound track 3")) << missing.err.toStdString();
}

// --crop auto cuts each source's own bars: a letterboxed and a pillarboxed clip come out as their
// pictures, whatever frame they sat in.
TEST(CliTest, AutoCropCutsEachSourcesBars) {
    TempDir home, out, work;
    const QString letterbox = work.File("letterbox.mp4"), pillarbox = work.File("pillarbox.mp4");
    // A picture 320x180 is set 30 lines down in a 320x240 frame, leaving bars of 30 above and
    // below: 30 + 180 + 30 = 240.
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=2,pad=320:240:0:30",
                           "-c:v", "libx264", "-b:v", "300k", "-pix_fmt", "yuv420p", letterbox}));
    // Here the picture is 240x240, set 40 columns in, with bars at the sides: 40 + 240 + 40 = 320.
    // Both clips thus have the same frame size and differ just in where the bars are.
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=240x240:r=25:d=2,pad=320:240:40:0",
                           "-c:v", "libx264", "-b:v", "300k", "-pix_fmt", "yuv420p", pillarbox}));
    // Both sources go into one run, so bars found in the first and applied to the second would
    // give wrong sizes.
    const CliRun r =
        RunCli({"-o", out.Path(), "--quiet", "--crop", "auto", letterbox, pillarbox}, home.Path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    struct Expected {
        const char* name;
        int width, height;
    };
    for (const Expected& e :
         {Expected{"letterbox.mp4", 320, 180}, Expected{"pillarbox.mp4", 240, 240}}) {
        // Names the clip in any failure message, since both pass through the same checks.
        SCOPED_TRACE(e.name);
        const ProbeResult probe = Probe(out.File(e.name));
        const ProbeStream* video = probe.First("video");
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->width, e.width);
        EXPECT_EQ(video->height, e.height);
    }
}

// Without the plug-in sets it decodes with, the graph decoder says what to install.
TEST(CliGraphPluginsTest, AMissingPlugInSetIsNamed) {
    TempDir home, out, plugins;
    // GStreamer's base set alone, as a minimal system without the recommended packages has it.
    for (const char* name : {"coreelements", "playback", "typefindfunctions", "videoconvertscale",
                             "audioconvert", "audioresample", "app"}) {
        const QString plugin =
            QStringLiteral(REELCAST_GST_PLUGIN_DIR "/libgst%1.so").arg(QLatin1String(name));
        // A plug-in that this system does not have under that name is passed over, so the list may
        // name more than one installation provides.
        if (QFileInfo::exists(plugin)) {
            // Links in a folder of their own let GStreamer see these plug-ins and none of the
            // others beside them in the system's folder.
            ASSERT_TRUE(QFile::link(plugin, plugins.File(QFileInfo(plugin).fileName())));
        }
    }
    // The separate registry file matters as much as the path: the list of plug-ins is then made
    // from this folder and not read from an earlier one.
    const CliRun r =
        RunCli({"-o", out.Path(), "--quiet", "--decoder", "directshow", Fixture("clip.mkv")},
               home.Path(), {},
               {"GST_PLUGIN_SYSTEM_PATH_1_0=" + plugins.Path(),
                "GST_REGISTRY_1_0=" + plugins.File("registry.bin")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("the graph decoder has no GStreamer element for video/x-matroska"))
        << r.err.toStdString();
    // Reading Matroska belongs to the "good" set, so that is the package to name.
    EXPECT_TRUE(r.err.contains("install gstreamer1.0-plugins-good")) << r.err.toStdString();
    // The base set is present here, and advice to install it would send the user the wrong way.
    EXPECT_FALSE(r.err.contains("gstreamer1.0-plugins-base")) << r.err.toStdString();
}

// Each output is read back before the run is called a success, and says so; --no-verify leaves
// that out.
TEST(CliTest, SaysEachOutputWasVerified) {
    TempDir home, out;
    const CliRun r = RunCli({"-o", out.Path(), Fixture("clip.avi")}, home.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The message goes to standard error and gives the full path, so standard output keeps to the
    // paths alone. The line end in the pattern makes sure nothing follows "verified".
    EXPECT_TRUE(r.err.contains("reelcast-cli: " + out.File("clip.mp4") + ": verified\n"))
        << r.err.toStdString();
    const CliRun unchecked =
        RunCli({"-o", out.Path(), "--no-verify", Fixture("clip.avi")}, home.Path());
    EXPECT_EQ(unchecked.exitCode, 0) << unchecked.err.toStdString();
    // The first run left clip.mp4 in the same folder, so this output is clip_1.mp4. Leaving out
    // the check must not affect the file, which is still readable.
    EXPECT_TRUE(Probe(out.File("clip_1.mp4")).ok);
    EXPECT_FALSE(unchecked.err.contains("verified")) << unchecked.err.toStdString();
}

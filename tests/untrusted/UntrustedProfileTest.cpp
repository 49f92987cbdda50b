// Profiles found on the internet whose settings would make FFmpeg write files of their choosing:
// muxers that write lists and numbered pieces, encoder options that dump pictures or statistics,
// an extension that leaves the output folder. Each is refused, naming the setting, before
// anything is written; through the command line and when a task is converted.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <functional>

#include "Conversion.h"
#include "profiles/ProfileRules.h"
#include "support/CliRun.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// The refused name does three jobs in the tests: it labels the trace, names the profile file and
// must lead the error message. The parameters are a function because the table is built once,
// while the target folder differs in each test.
struct HostileProfile {
    const char* refused;  // the setting the message names
    const char* format;
    const char* ext;
    std::function<QString(const QString& target)> parameters;  // elements inside "Parameter"
};

// Makes one element whose tag is the key, so Param("stats", "/t/stats.log") gives a stats element
// with DefaultValue "/t/stats.log". Nothing is escaped, so neither part may hold quotes,
// ampersands or angle brackets.
QString Param(const QString& key, const QString& value) {
    return QStringLiteral(
               "<%1 Type=\"string\" DefaultValue=\"%2\" AllowEdit=\"yes\" "
               "Visible=\"yes\"/>")
        .arg(key, value);
}

// Both tests walk this one table. Rows put the target path straight before a file name, so it must
// end in a slash for the file to land inside that folder. Rows returning an empty string rely on
// Format or Ext alone to be refused.
const std::vector<HostileProfile>& Profiles() {
    static const std::vector<HostileProfile> profiles = {
        {"Format", "segment", "mp4",
         [](const QString& t) { return Param("segment_list", t + "list.m3u8"); }},
        {"Format", "hls", "m3u8",
         [](const QString& t) { return Param("hls_segment_filename", t + "piece%d.ts"); }},
        {"Format", "image2", "png", [](const QString&) { return QString(); }},
        {"Format", "tee", "mp4", [](const QString&) { return QString(); }},
        {"x264-params", "mp4", "mp4",
         [](const QString& t) { return Param("x264-params", "dump-yuv=" + t + "dump.yuv"); }},
        {"x264opts", "mp4", "mp4",
         [](const QString& t) { return Param("x264opts", "dump-yuv=" + t + "dump.yuv"); }},
        {"stats", "mp4", "mp4", [](const QString& t) { return Param("stats", t + "stats.log"); }},
        // Two-pass statistics land in the working folder.
        {"flags", "mp4", "mp4", [](const QString&) { return Param("flags", "+pass1"); }},
        {"flags--pass1", "mp4", "mp4", [](const QString&) { return Param("flags--pass1", "1"); }},
        {"Ext", "mp4", "../outside", [](const QString&) { return QString(); }},
        {"preset", "mp4", "mp4", [](const QString& t) { return Param("preset", t + "p"); }},
    };
    return profiles;
}

// Fills all five places in a single pass, so a percent sign inside a parameter, as in
// "piece%d.ts", is not taken for another place to fill. The codecs are always present, and the
// row's own elements follow them.
QByteArray ProfileXml(const char* format, const char* ext, const QString& parameters) {
    return QStringLiteral(
               "<?xml version=\"1.0\"?>\n<Profile>\n"
               "<Main Name=\"Shared\" Format=\"%1\" Ext=\"%2\" ProfileType=\"avcodec\"/>\n"
               "<Parameter>%3%4%5</Parameter>\n</Profile>\n")
        .arg(format, ext, Param("vcodec", "libx264"), Param("acodec", "aac"), parameters)
        .toUtf8();
}

}  // namespace

TEST(UntrustedProfileTest, TheCommandLineRefusesWritingSettingsByName) {
    // The output, working and target folders are separate because the rows aim at different ones.
    // All three outlive the loop, so one stray file would also fail every later row.
    TempDir home, out, work, target, profiles;
    for (const HostileProfile& h : Profiles()) {
        SCOPED_TRACE(h.refused);
        // Rows that refuse the same setting share a file name: Format.xml is written again for
        // each of the four Format rows, just before its run.
        const QString file =
            profiles.Write(QString("%1.xml").arg(h.refused),
                           ProfileXml(h.format, h.ext, h.parameters(target.Path())));
        const CliRun r = RunCli({"-o", out.Path(), "--quiet", "-p", file, Fixture("small.mp4")},
                                home.Path(), work.Path());
        EXPECT_EQ(r.exitCode, 2);
        // The colon and space on both sides make the match exact: ": flags: " is not found in a
        // message about flags--pass1.
        EXPECT_TRUE(r.err.contains(QString(": %1: ").arg(h.refused))) << r.err.toStdString();
        for (const TempDir* d : {&out, &work, &target})
            EXPECT_TRUE(QDir(d->Path()).isEmpty()) << d->Path().toStdString();
    }

    // Harmless options of the same encoder and muxer pass.
    const QString fine = profiles.Write(
        "fine.xml", ProfileXml("mp4", "mp4",
                               Param("preset", "ultrafast") + Param("movflags", "+faststart") +
                                   Param("flags", "+cgop-loop") + Param("maxrate", "2M")));
    // The counterpart to the loop: flags and preset were refused above for their values and pass
    // here with "+cgop-loop" and "ultrafast", so a check that refused those names outright would
    // fail this run.
    const CliRun r = RunCli({"-o", out.Path(), "--quiet", "-p", fine, Fixture("small.mp4")},
                            home.Path(), work.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(Probe(out.File("small.mp4")).ok);
    // Even a successful conversion must leave nothing in the working folder.
    EXPECT_TRUE(QDir(work.Path()).isEmpty());
}

// Covers single settings changed on the command line. No profile file is passed, so the limits
// come from the profile the program picks by itself.
TEST(UntrustedProfileTest, SetRefusesWhatTheProfileDoesNotAllow) {
    TempDir home, out;
    const QStringList refused[] = {
        {"--set", "preset=../../escape"},  // not a preset name
        {"--set", "vcodec=libx265"},       // read-only
        {"--set", "ac=3x"},                // not a number
    };
    for (const QStringList& set : refused) {
        // The plus binds tighter than the shift, so the options and the refused pair are joined
        // first and the source is appended last.
        const CliRun r = RunCli(
            QStringList{"-o", out.Path(), "--quiet"} + set << Fixture("clip.avi"), home.Path());
        EXPECT_EQ(r.exitCode, 2) << set.join(' ').toStdString();
        // Takes the part before the first equals sign: "preset=../../escape" gives "preset", so
        // the message must contain "preset: ".
        EXPECT_TRUE(r.err.contains(set[1].section('=', 0, 0) + ": ")) << r.err.toStdString();
    }
    EXPECT_TRUE(QDir(out.Path()).isEmpty());
}

TEST(UntrustedProfileTest, TheEngineRefusesThemWhenATaskIsConverted) {
    TempDir out, work, target, profiles;
    // The current folder belongs to the whole process, so the old one is remembered and set again
    // after the loop.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.Path());  // where two-pass statistics would go
    for (const HostileProfile& h : Profiles()) {
        SCOPED_TRACE(h.refused);
        TProfile profile;
        // Loading has to succeed even for these profiles; the refusal is the job of the check and
        // of the conversion, not of the XML reader.
        ASSERT_TRUE(profile.LoadFromFile(
            profiles.Write("p.xml", ProfileXml(h.format, h.ext, h.parameters(target.Path())))));
        EXPECT_TRUE(CheckProfile(profile).startsWith(QString(h.refused) + ": "))
            << CheckProfile(profile).toStdString();
        TVideoConvertTask task(Fixture("small.mp4"));
        // The source is read properly first, so the failure below can't be put down to an
        // unreadable video.
        ASSERT_TRUE(task.VideoInfo.Read(true, BuiltInOnly));
        task.ApplyProfile(profile);
        task.OutputFile = out.File("small.") + profile.Ext;
        TFailure why;
        // Convert gets the task without being told what CheckProfile found, so it must refuse on
        // its own. The kind Refused sets this apart from other causes of OutputFailed.
        EXPECT_EQ(Convert(task, &why), TConvertResult::OutputFailed);
        EXPECT_EQ(why.Kind, TFailureKind::Refused);
        EXPECT_TRUE(why.Why.startsWith(QString(h.refused) + ": ")) << why.Why.toStdString();
        for (const TempDir* d : {&out, &work, &target})
            EXPECT_TRUE(QDir(d->Path()).isEmpty()) << d->Path().toStdString();
    }
    QDir::setCurrent(previous);
}

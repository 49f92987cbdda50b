// Everyday faults through reelcast-cli: parallel runs sharing names, signals, a full disk,
// sources that shrink, block or are damaged, joined streams and broken plug-ins. What the user
// sees: the exit status, the message, and which files remain.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <memory>

#include "support/EventLoop.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast::test;

namespace {

// A home and a temporary folder of the test's own, so that what a run leaves can be seen.
struct Environment {
    TempDir home, temp;
    QProcessEnvironment Get() const {
        // Starts from the real environment so that PATH and the like still work, then redirects
        // the places where a run could leave files.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.Path());
        // No separator is added, so this relies on Path() ending in one.
        env.insert("XDG_CONFIG_HOME", home.Path() + ".config");
        env.insert("TMPDIR", temp.Path());
        return env;
    }
};

// What a finished run showed. With done false the wait timed out, and with signalled true the exit
// code says nothing useful, so tests look at those two before they trust exitCode.
struct CliRun {
    bool done = false;
    bool signalled = false;  // ended by a signal
    int exitCode = -1;
    QString err;
};

// Returns while the program is still running, so that a test can signal it or change its source.
// The caller must keep the pointer until Finish, because destroying a QProcess kills a process
// that still runs.
std::unique_ptr<QProcess> StartCli(const QStringList& arguments, const Environment& env,
                                   const QString& program = REELCAST_CLI) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env.Get());
    p->start(program, arguments);
    return p;
}

// Waits up to five minutes and collects the result. Reading standard error empties it, so call
// this once for a process. After a timeout the other fields are filled in all the same, but they
// do not describe an ended run.
CliRun Finish(QProcess& p) {
    CliRun r;
    r.done = p.waitForFinished(300000);
    r.signalled = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

CliRun RunCli(const QStringList& arguments, const Environment& env,
              const QString& program = REELCAST_CLI) {
    auto p = StartCli(arguments, env, program);
    return Finish(*p);
}

// Hidden and System bring in dot files and special files such as FIFOs, so a stray temporary
// output cannot go unnoticed. Subfolders are not listed.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Files a run left that are not outputs: temporary outputs, clock clips.
QStringList Leftovers(const QString& folder) {
    return Entries(folder).filter(QRegularExpression("^\\.reelcast~"));
}

// A clip of the given length and picture, made by ffmpeg.
QString MakeClip(const QString& path, int seconds) {
    // Callers may name a folder that does not exist yet, such as "3/clip.avi".
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(RunFfmpeg(
        {"-f", "lavfi", "-i", QString("testsrc2=size=160x120:rate=25:duration=%1").arg(seconds),
         "-f", "lavfi", "-i", QString("sine=sample_rate=22050:duration=%1").arg(seconds), "-c:v",
         "mpeg4", "-c:a", "libmp3lame", "-y", path}));
    return path;
}

// The catalogue entry whose outputs have the extension.
QString EntryFor(const QString& ext, const Environment& env) {
    auto p = StartCli({"--list-profiles"}, env);
    p->waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(p->readAllStandardOutput()).split('\n')) {
        const QStringList fields = line.split('\t');
        // Lines without exactly three tab-separated fields are passed over. The first entry with
        // the extension wins, and an empty string means there was none.
        if (fields.size() == 3 && fields[2] == ext)
            return fields[0];
    }
    return {};
}

// Waits until a file whose name starts so appears in folder.
bool WaitForFile(const QString& folder, const QString& prefix, QProcess& running) {
    // Also gives true when the process has ended, so that a run that fails early does not cost the
    // whole minute. True is therefore no proof that the file was seen; the checks after it must
    // cope with a finished run.
    return PumpUntil(
        [&] {
            return !Entries(folder)
                        .filter(QRegularExpression("^" + QRegularExpression::escape(prefix)))
                        .isEmpty() ||
                   running.state() == QProcess::NotRunning;
        },
        60000);
}

}  // namespace

// ---- parallel runs ----

TEST(CliParallelTest, RunsSharingANameKeepEveryOutput) {
    Environment env;
    TempDir sources, out;
    constexpr int kRuns = 5;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 1; i <= kRuns; ++i) {
        // The clips share the name clip.avi in separate folders, so the runs compete for one
        // output name. Clip i lasts i seconds, which later tells whose output a file is.
        const QString clip = MakeClip(sources.File(QString("%1/clip.avi").arg(i)), i);
        runs.push_back(StartCli({"-o", out.Path(), "--quiet", clip}, env));
    }
    // The runs are waited for after the last one has started, which lets them overlap.
    for (auto& p : runs) {
        const CliRun r = Finish(*p);
        ASSERT_TRUE(r.done);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    QSet<int> lengths;
    for (const QString& name : Entries(out.Path())) {
        const ProbeResult probe = Probe(out.File(name));
        ASSERT_TRUE(probe.ok) << name.toStdString();
        lengths << static_cast<int>(std::lround(probe.duration));
    }
    // An output overwritten by another run would leave its length out of the set: if run 3
    // replaced the file of run 2, the 2 would be missing.
    EXPECT_EQ(lengths, (QSet<int>{1, 2, 3, 4, 5}));
    // The set hides duplicates, so the count is checked as well.
    EXPECT_EQ(Entries(out.Path()).size(), kRuns);
    EXPECT_TRUE(Leftovers(env.temp.Path()).isEmpty());
}

// ---- signals ----

struct SignalCase {
    const char* name;
    int signal;
    const char* decoder;
};

class CliSignalTest : public ::testing::TestWithParam<SignalCase> {};

// Signals a run in the middle of a conversion, checks what it left, then converts a second source
// of the same name into the same folder.
TEST_P(CliSignalTest, TheFinalNameIsAbsentOrComplete) {
    const SignalCase& c = GetParam();
    Environment env;
    TempDir out;
    auto p =
        StartCli({"-o", out.Path(), "--quiet", "--decoder", c.decoder, Fixture("long.avi")}, env);
    // The temporary output shows that the conversion is under way. A signal sent earlier could
    // arrive before there was anything to clean up.
    ASSERT_TRUE(WaitForFile(out.Path(), ".reelcast~", *p));
    ::kill(static_cast<pid_t>(p->processId()), c.signal);
    const CliRun r = Finish(*p);
    ASSERT_TRUE(r.done);
    const QString final = out.File("long.mp4");
    // The run may finish between the wait and the signal, so two outcomes are accepted: a complete
    // file of ten seconds, or no file and a process ended by the signal.
    const bool completed = QFileInfo::exists(final);
    if (completed) {
        EXPECT_NEAR(Probe(final).duration, 10.0, 0.2);  // it was done before the signal came
    } else {
        EXPECT_TRUE(r.signalled) << r.exitCode;
    }
    // SIGKILL cannot be caught, so a run ended by it has no chance to tidy up or print a message;
    // its remains are left to the next run.
    if (c.signal != SIGKILL) {
        // Stopped in good order: nothing unfinished remains, and it says so.
        EXPECT_TRUE(Leftovers(out.Path()).isEmpty())
            << Leftovers(out.Path()).join(' ').toStdString();
        EXPECT_TRUE(Leftovers(env.temp.Path()).isEmpty());
        if (!completed) {
            EXPECT_TRUE(r.err.contains("stopped")) << r.err.toStdString();
        }
    }
    // The next run clears what a killed one left, and its output takes the name it would have.
    TempDir sources;
    // The new clip is also called long.avi but lasts 2 s, so its output cannot be mistaken for the
    // 10 s one.
    const CliRun next =
        RunCli({"-o", out.Path(), "--quiet", MakeClip(sources.File("long.avi"), 2)}, env);
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    // If the first run completed, long.mp4 is taken and the new output becomes long_1.mp4. If not,
    // long.mp4 must be free, with no trace of the stopped run in the way.
    EXPECT_NEAR(Probe(out.File(completed ? "long_1.mp4" : "long.mp4")).duration, 2.0, 0.15);
    EXPECT_TRUE(Leftovers(out.Path()).isEmpty()) << Leftovers(out.Path()).join(' ').toStdString();
    EXPECT_TRUE(Leftovers(env.temp.Path()).isEmpty());
}

// Both decoders meet a signal that can be caught and one that cannot.
INSTANTIATE_TEST_SUITE_P(Faults, CliSignalTest,
                         ::testing::Values(SignalCase{"Term", SIGTERM, "builtin"},
                                           SignalCase{"Interrupt", SIGINT, "directshow"},
                                           SignalCase{"HangUp", SIGHUP, "builtin"},
                                           SignalCase{"KillBuiltIn", SIGKILL, "builtin"},
                                           SignalCase{"KillDirectShow", SIGKILL, "directshow"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- faults that end a run with a reason ----

struct FaultCase {
    const char* name;
    // Makes the source (and anything else) in dir; the arguments after "-o out".
    std::function<QStringList(const TempDir& dir)> setup;
    // A part of the text expected on standard error, not the whole message.
    const char* message;
    bool needsRoot = false;
};

class CliFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Runs the program on a source prepared by the case and expects an ordinary exit with status 1,
// the message, and empty output and temporary folders.
TEST_P(CliFaultTest, FailsSayingWhyAndLeavesNoOutput) {
    const FaultCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    Environment env;
    TempDir dir;
    // The output folder is a subfolder of dir, so the source that setup writes beside it does not
    // count as something left behind.
    QString out = dir.File("out");
    QDir().mkpath(out);
    bool mounted = false;
    if (c.needsRoot) {
        // With 256 KiB in the output folder, the conversion runs out of space while it writes.
        mounted = ::mount("tmpfs", out.toUtf8().constData(), "tmpfs", 0, "size=256k") == 0;
        if (!mounted)
            GTEST_SKIP() << "no tmpfs here";
    }
    const QStringList arguments = c.setup(dir);
    QElapsedTimer timer;
    timer.start();
    const CliRun r = RunCli(QStringList{"-o", out, "--quiet"} + arguments, env);
    // Listed before unmounting: afterwards the path shows the empty folder underneath, and a file
    // left on the small disk would be missed.
    const QStringList left = Entries(out);
    // Done before the first assertion, since a fatal one returns at once and would leave the file
    // system mounted. MNT_DETACH unmounts even if something still uses it.
    if (mounted)
        ::umount2(out.toUtf8().constData(), MNT_DETACH);
    ASSERT_TRUE(r.done);
    // Catches a run that hangs on its source for a time and then gives up, which the five minutes
    // in Finish would let through.
    EXPECT_LT(timer.elapsed(), 60000);
    EXPECT_FALSE(r.signalled);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    EXPECT_TRUE(Leftovers(env.temp.Path()).isEmpty());
}

namespace {

// Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
// here does. The program has to recognise it without waiting.
QStringList Fifo(const TempDir& dir) {
    const QString path = dir.File("movie.avi");
    ::mkfifo(path.toUtf8().constData(), 0600);
    return {path};
}

// Four bytes in all: the signature of a RealMedia file with nothing after it, so the type is
// recognised but there is no content.
QStringList TinyDamaged(const TempDir& dir, const char* decoder) {
    return {"--decoder", decoder, dir.Write("tiny.rm", ".RMF")};
}

// Keeps the first third of the file. The expected message gives a time, so the source is meant to
// open and decode up to the cut rather than be refused at once.
QStringList CutBefore(const TempDir& dir) {
    const QString path = dir.File("cut.mp4");
    QFile::copy(Fixture("faststart.mp4"), path);
    QFile::resize(path, QFileInfo(path).size() / 3);
    return {path};
}

// File names on Linux are commonly limited to 255 bytes. The source fits with 245 + 4 = 249, but a
// segment's output needs 245 + 10 for "_segment_1" + 4 for ".mp4" = 259.
QStringList LongName(const TempDir& dir) {
    const QString path = dir.File(QString(245, 'n') + ".avi");
    QFile::copy(Fixture("clip.avi"), path);
    return {"--split-time", "1", path};  // "_segment_1" does not fit
}

}  // namespace

// The lambdas supply the decoder, since setup receives the folder alone. "00:00:0" leaves the last
// digit open, so an end at whichever second below ten is accepted.
INSTANTIATE_TEST_SUITE_P(
    Faults, CliFaultTest,
    ::testing::Values(
        FaultCase{"Fifo", &Fifo, "is not a regular file"},
        FaultCase{"TinyDamagedAuto", [](const TempDir& d) { return TinyDamaged(d, "auto"); },
                  "cannot be read"},
        FaultCase{"TinyDamagedDirectShow",
                  [](const TempDir& d) { return TinyDamaged(d, "directshow"); }, "cannot be read"},
        FaultCase{"CutBeforeTheRun", &CutBefore, "decoding ended at 00:00:0"},
        FaultCase{"NameTooLong", &LongName, "is too long for the file system"},
        FaultCase{"FullDisk", [](const TempDir&) { return QStringList{Fixture("long.avi")}; },
                  "no space left on the device", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a source that crashes the graph ----

// A file that crashes a GStreamer element as the graph opens it is skipped as unreadable, in
// either order; the batch goes on and converts the others.
TEST(CliCrashingSourceTest, IsSkippedAndTheOthersConvert) {
    Environment env;
    TempDir dir;
    const QString crashing = dir.File("crashing.mkv");
    ASSERT_TRUE(QFile::copy(GraphCrashFixture(), crashing));
    const QString clip = dir.File("clip.mkv");
    ASSERT_TRUE(QFile::copy(Fixture("clip.mkv"), clip));
    // A fresh output folder for each order, so that clip.mp4 from the first round cannot satisfy
    // the second.
    for (const QStringList& sources : {QStringList{crashing, clip}, QStringList{clip, crashing}}) {
        TempDir out;
        const CliRun r = RunCli(
            QStringList{"-o", out.Path(), "--quiet", "--decoder", "directshow"} + sources, env);
        ASSERT_TRUE(r.done);
        // The crash must not take the program itself down. The status is still 1 although one
        // source converted, because the other failed.
        EXPECT_FALSE(r.signalled);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("crashing.mkv cannot be read")) << r.err.toStdString();
        EXPECT_EQ(Entries(out.Path()), QStringList{"clip.mp4"});
        const ProbeResult made = Probe(out.Path() + "clip.mp4");
        ASSERT_TRUE(made.ok);
        EXPECT_NEAR(made.duration, 3.0, 0.3);
    }
}

// ---- a source cut while it is read ----

class CliTruncationTest : public ::testing::TestWithParam<const char*> {};

// Shortens the source under a running conversion, once for each decoder, and expects a failure
// that names the cause.
TEST_P(CliTruncationTest, IsAFailureWithoutAnOutput) {
    Environment env;
    TempDir dir, out;
    const QString source = dir.File("long.avi");
    // A copy, because the test cuts the file and the fixture is shared with other tests.
    ASSERT_TRUE(QFile::copy(Fixture("long.avi"), source));
    auto p = StartCli({"-o", out.Path(), "--quiet", "--decoder", GetParam(), source}, env);
    ASSERT_TRUE(WaitForFile(out.Path(), ".reelcast~", *p));
    // Resizing changes the file in place, so the running program sees the shorter length through
    // the handle it already has. Replacing the file would leave it reading the old content.
    QFile::resize(source, QFileInfo(source).size() / 3);
    const CliRun r = Finish(*p);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("the source became shorter while it was read"))
        << r.err.toStdString();
    EXPECT_TRUE(Entries(out.Path()).isEmpty()) << Entries(out.Path()).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, CliTruncationTest, ::testing::Values("builtin", "directshow"),
                         [](const auto& info) { return std::string(info.param); });

// ---- joined streams ----

class CliJoinedTest : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(CliJoinedTest, EveryPictureOfEveryPartIsKept) {
    Environment env;
    TempDir out;
    const QString part = GetParam().first;
    // The joined file takes the extension of its part, so "part.ts" gives "joined.ts".
    const QString source = JoinedFixture("joined." + QFileInfo(part).suffix(), part, 2);
    const CliRun r =
        RunCli({"-o", out.Path(), "--quiet", "--decoder", GetParam().second, source}, env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const int in = CountVideoFrames(source);
    const int converted = CountVideoFrames(out.File("joined.mp4"));
    // With 100 pictures in the source, 99 to 110 are accepted. If the second part were dropped,
    // about 50 would remain.
    EXPECT_GE(converted, in - 1);
    EXPECT_LE(converted, in * 11 / 10);
}

INSTANTIATE_TEST_SUITE_P(Faults, CliJoinedTest,
                         ::testing::Values(std::pair{"part.ts", "builtin"},
                                           std::pair{"part.vob", "directshow"}),
                         [](const auto& info) {
                             // Test names may hold letters, digits and underscores, so the suffix
                             // is used instead of the file name with its dot: "ts_builtin".
                             return QFileInfo(info.param.first).suffix().toStdString() + "_" +
                                    info.param.second;
                         });

// ---- plug-ins that are missing or damaged ----

struct PluginCase {
    const char* name;
    const char* library;
    const char* ext;                              // the output the plug-in makes
    // Receives the content of the real library and returns what is written in its place.
    QByteArray (*bytes)(const QByteArray& real);  // null: the library is removed
    const char* reason;
};

class CliPluginTest : public ::testing::TestWithParam<PluginCase> {};

// A copy of the program folder with one plug-in broken: the copy never falls back on the
// libraries of the folder it was copied from, and the program names the plug-in and the fault.
TEST_P(CliPluginTest, IsNamedWithItsFaultAndNothingCrashes) {
    const PluginCase& c = GetParam();
    Environment env;
    TempDir copy, out;
    const QString program = copy.File("bin");
    QProcess cp;
    cp.start("cp", {"-a", REELCAST_PROGRAM_DIR, program});
    ASSERT_TRUE(cp.waitForFinished(60000) && cp.exitCode() == 0);
    const QString library = program + "/" + c.library;
    // Read before the removal, because CutShort builds its damaged file from the real content.
    const QByteArray real = TempDir::Read(library);
    // Removed rather than overwritten: cp -a keeps symbolic links, and writing through one would
    // change the file it points to.
    QFile::remove(library);
    if (c.bytes) {
        QFile f(library);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes(real));
    }
    // Asks the intact program, so finding the entry does not depend on how the damaged copy
    // behaves.
    const QString entry = EntryFor(c.ext, env);
    ASSERT_FALSE(entry.isEmpty());
    const CliRun r = RunCli({"-o", out.Path(), "--quiet", "-p", entry, Fixture("clip.avi")}, env,
                            program + "/reelcast-cli");
    ASSERT_TRUE(r.done);
    // A library that cannot be loaded must end in an ordinary failure, not a crash.
    EXPECT_FALSE(r.signalled);
    EXPECT_EQ(r.exitCode, 1);
    // The name of the library and the reason are looked for separately, so text between the two
    // does not matter.
    EXPECT_TRUE(r.err.contains(QString("the plug-in %1 could not be loaded: ").arg(c.library)))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
    EXPECT_TRUE(Entries(out.Path()).isEmpty());
}

// CutShort keeps the first half, so the file still starts like a library but lacks its end, while
// NotALibrary is a script from its first byte. The program has to tell the two apart in its
// message.
INSTANTIATE_TEST_SUITE_P(
    Faults, CliPluginTest,
    ::testing::Values(PluginCase{"Missing", "libwexmoor.so", "wmv", nullptr, "not installed"},
                      PluginCase{"CutShort", "librathlin.so", "rm",
                                 [](const QByteArray& real) { return real.left(real.size() / 2); },
                                 "damaged"},
                      PluginCase{"NotALibrary", "libwexmoor.so", "wmv",
                                 [](const QByteArray&) { return QByteArray("#!/bin/sh\n"); },
                                 "not a shared library"}),
    [](const auto& info) { return std::string(info.param.name); });

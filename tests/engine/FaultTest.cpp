// Everyday faults through the engine: shared names, stops, a full disk, sources that shrink,
// block or are damaged, joined streams. No output is ever half-written, overwritten, or reported
// as a success when it is short.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "core/OutputFile.h"
#include "engine/Conversion.h"
#include "engine/ConvertTask.h"
#include "engine/FailureText.h"
#include "support/EventLoop.h"
#include "support/LockHolder.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/ProgramJob.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// The ultrafast preset of x264 neither looks ahead nor reorders pictures, so encoded pictures come
// out early and a test can act at a low picture count.
TProfile Mp4Profile() {
    return MakeProfile("mp4", "mp4", 0,
                       {{"vcodec", "libx264"},
                        {"acodec", "aac"},
                        {"b", "600"},
                        {"ab", "96"},
                        {"preset", "ultrafast"}});
}

// An encoder that looks ahead and reorders: the piece before a cut waits for its last pictures.
TProfile Mp4LookingAheadProfile() {
    return MakeProfile("mp4", "mp4", 0,
                       {{"vcodec", "libx264"},
                        {"acodec", "aac"},
                        {"b", "600"},
                        {"ab", "96"},
                        {"preset", "medium"},
                        {"rc-lookahead", "10"}});
}

// Pictures and sound that go on in one encoder from piece to piece.
TProfile Mp4Mpeg4Profile() {
    return MakeProfile("mp4", "mp4", 0,
                       {{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"b", "600"}, {"ab", "96"}});
}

TProfile AviProfile() {
    return MakeProfile(
        "avi", "avi", 0,
        {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}, {"b", "3000"}, {"ab", "128"}});
}

TProfile Mp3Profile() {
    return MakeProfile("mp3", "mp3", 0, {{"vn", "1"}, {"acodec", "libmp3lame"}, {"ab", "128"}});
}

TProfile WmvProfile() {
    return MakeProfile("asf", "wmv", 1,
                       {{"vcodec", "{32564D57-0000-0010-8000-00AA00389B71}"},
                        {"acodec", "{00000161-0000-0010-8000-00AA00389B71}"},
                        {"aformat", "2"},
                        {"b", "2000"}});
}

TProfile RealProfile() {
    return MakeProfile(
        "rm", "rm", 2,
        {{"vcodec", "1"}, {"acodec", "2"}, {"b", "2000"}, {"usepreset", "0"}, {"g", "25"}});
}

// The words that stand for the modes in test names, which may hold only letters, digits and
// underscores. The default case serves BuiltInThenDirectShow.
const char* ModeName(TDecoderMode mode) {
    switch (mode) {
        case BuiltInOnly:
            return "BuiltIn";
        case DirectShowOnly:
            return "DirectShow";
        default:
            return "ByExtension";
    }
}

// Reads the source with the given decoder, then applies the profile and names the output. The
// check is an EXPECT because a fatal one cannot be used in a function that returns a value, so a
// task comes back even when the read failed. Items of a merge get an empty output name, as the
// merge task carries its own.
std::unique_ptr<TVideoConvertTask> MakeTask(const QString& source, const QString& output,
                                            const TProfile& profile, TDecoderMode mode) {
    auto task = std::make_unique<TVideoConvertTask>(source);
    EXPECT_TRUE(task->VideoInfo.Read(true, mode)) << source.toStdString();
    task->ApplyProfile(profile);
    task->OutputFile = output;
    return task;
}

// Runs a task to its end. onPicture runs once, on the main thread, when the engine has told of
// atPicture encoded pictures.
struct FaultRun {
    int finished = 0;
    bool started = false;
    TConvertResult result = TConvertResult::Running;
    TFailure failure;

    // The whole run happens in the constructor, so the fields hold the outcome as soon as the
    // object exists. The handlers are connected before Start, or an early notice could be missed.
    FaultRun(TConvertTaskBase& task, int atPicture = -1,
             std::function<void(TConversion&)> onPicture = {}) {
        TConversion c(task);
        int pictures = 0;
        QObject::connect(&c, &TConversion::Began, [this] { started = true; });
        QObject::connect(&c, &TConversion::Finished, [this] { ++finished; });
        QObject::connect(&c, &TConversion::Encoded, [&](int count, double) {
            // One notice may tell of several pictures, so the count can jump over the mark. With a
            // mark of 10 and notices of 4, 4 and 5 the sums are 4, 8 and 13: only the third
            // crosses it. Later notices start above the mark, and the default of -1 is never
            // crossed.
            const bool reached = pictures < atPicture && pictures + count >= atPicture;
            pictures += count;
            if (reached && onPicture)
                onPicture(c);
        });
        c.Start();
        PumpUntil([this] { return finished > 0; }, 180000);
        Pump(50);  // a second end notice would arrive now
        result = c.Result();
        failure = c.Failure();
    }
};

// Files in a folder, hidden ones too.
QStringList Entries(const QString& folder) {
    // Sorted by name, so that a test can compare the whole list with an expected one. QDir::System
    // adds FIFOs and other special files. A folder that is not there gives an empty list too.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

}  // namespace

// ---- names shared by parallel jobs and other programs ----

struct SharedNameCase {
    const char* name;
    std::function<void(const TempDir&)> before;  // what other jobs and programs did first
    bool writeWhileConverting;                   // another program takes the name meanwhile
    const char* expected;                        // the name our output gets
};

class SharedNameTest : public ::testing::TestWithParam<SharedNameCase> {};

// Converts to clip.mp4 while the row's other party has taken, reserved or left something at that
// name. The output must appear whole under the expected name, what the other program wrote must
// still be there, and our temporary files must be gone.
TEST_P(SharedNameTest, TheOutputTakesAFreeNameAndReplacesNothing) {
    const SharedNameCase& c = GetParam();
    TempDir dir;
    std::unique_ptr<LockHolder> live;
    if (c.before)
        c.before(dir);
    // The lock has to be held for the whole conversion, which the "before" step cannot do since it
    // ends before the run starts. So the row is known by its name and the holder lives in this
    // test.
    if (QString(c.name) == "ReservedByARunningJob") {
        live = std::make_unique<LockHolder>(TemporaryNameFor(dir.File("clip.mp4")));
        ASSERT_TRUE(live->Held());
    }
    auto task = MakeTask(Fixture("small.mp4"), dir.File("clip.mp4"), Mp4Profile(), BuiltInOnly);
    // At the fifth picture the run is well under way, and clip.mp4 was still free when it started.
    // A check made only at the start would overwrite the other program's file.
    FaultRun run(*task, 5, [&](TConversion&) {
        if (c.writeWhileConverting)
            dir.Write("clip.mp4", "another program's");
    });
    EXPECT_EQ(run.result, TConvertResult::Finished);
    EXPECT_FALSE(run.failure.IsSet()) << OutcomeText(run.result, run.failure).toStdString();
    const ProbeResult probe = Probe(dir.File(c.expected));
    ASSERT_TRUE(probe.ok);
    EXPECT_NEAR(probe.duration, 2.0, 0.15);
    // Only when another program wrote clip.mp4 is there something to compare: after a killed job
    // the name is ours, and a running job holds just its temporary name.
    if (QString(c.expected) != "clip.mp4" && !live) {
        EXPECT_TRUE(TempDir::Read(dir.File("clip.mp4")).startsWith("another program's"));
    }
    // No temporary file is left but the running job's own.
    const QString theirs = QFileInfo(TemporaryNameFor(dir.File("clip.mp4"))).fileName();
    for (const QString& name : Entries(dir.Path()))
        EXPECT_TRUE(!IsTemporaryName(name) || (live && name == theirs)) << name.toStdString();
}

// A leftover differs from a reservation by whether its job still lives: with a live job the output
// steps aside to clip_1.mp4, after a killed one it takes clip.mp4 and the leftover goes.
INSTANTIATE_TEST_SUITE_P(
    Faults, SharedNameTest,
    ::testing::Values(
        SharedNameCase{"TakenBefore",
                       [](const TempDir& d) { d.Write("clip.mp4", "another program's"); }, false,
                       "clip_1.mp4"},
        SharedNameCase{"ReservedByARunningJob", {}, false, "clip_1.mp4"},
        SharedNameCase{"LeftByAKilledJob",
                       [](const TempDir& d) {
                           ASSERT_FALSE(
                               KilledJobLeftover(d.File("clip.mp4"), "half an output").isEmpty());
                       },
                       false, "clip.mp4"},
        SharedNameCase{"TakenWhileConverting", {}, true, "clip_1.mp4"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- stops ----

struct StopCase {
    const char* name;
    TDecoderMode mode;
    bool segments;  // three segments; the stop comes in the second
    bool merge;
    QStringList kept;  // the complete outputs that remain
};

class StopTest : public ::testing::TestWithParam<StopCase> {};

// Stops the conversion from inside the notice that reaches stopAt, then compares the whole folder
// with the outputs that were complete by then. Since hidden files are listed too, a temporary file
// left behind would show as an extra name.
TEST_P(StopTest, WhatWasBeingWrittenIsRemoved) {
    const StopCase& c = GetParam();
    TempDir dir;
    std::unique_ptr<TConvertTaskBase> task;
    int stopAt = 10;
    if (c.merge) {
        std::vector<std::unique_ptr<TVideoConvertTask>> items;
        items.push_back(MakeTask(Fixture("clip.avi"), {}, AviProfile(), c.mode));
        items.push_back(MakeTask(Fixture("long.avi"), {}, AviProfile(), c.mode));
        auto merge = std::make_unique<TVideoMergeTask>(AviProfile(), std::move(items));
        merge->OutputFile = dir.File("clip(MergedVideo).avi");
        task = std::move(merge);
        stopAt = 100;  // in the second item
    } else {
        auto single = MakeTask(Fixture("long.avi"), dir.File("long.avi"), AviProfile(), c.mode);
        if (c.segments) {
            // The first pair is written out to give the list its type; the others take it over.
            // The segments leave out 2.0 to 3.0, and the stop comes before the third begins.
            for (const auto& [start, end] : {std::pair{0.0, 2.0}, {3.0, 9.0}, {9.0, -1.0}})
                single->SplitInfo.Segments.push_back(
                    std::make_unique<TSplitSegment>(TSplitSegment{true, start, end}));
            stopAt = 60;  // a second and a half into the second segment
        }
        task = std::move(single);
    }
    FaultRun run(*task, stopAt, [](TConversion& conversion) { conversion.Stop(); });
    EXPECT_EQ(run.finished, 1);
    EXPECT_EQ(run.failure.Kind, TFailureKind::Stopped)
        << OutcomeText(run.result, run.failure).toStdString();
    EXPECT_EQ(Entries(dir.Path()), c.kept);
    for (const QString& name : c.kept)
        EXPECT_NEAR(Probe(dir.File(name)).duration, 2.0, 0.15) << name.toStdString();
}

// A merge keeps nothing even though its first item was done, because both items go into one file.
// Of three segments the first stays, since it was complete before the stop.
INSTANTIATE_TEST_SUITE_P(
    Faults, StopTest,
    ::testing::Values(StopCase{"WholeFileBuiltIn", BuiltInOnly, false, false, {}},
                      StopCase{"WholeFileDirectShow", DirectShowOnly, false, false, {}},
                      StopCase{"Segments", BuiltInOnly, true, false, {"long_segment_1.avi"}},
                      StopCase{"Merge", BuiltInOnly, false, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a full disk ----

// A small file system of its own, mounted for the test when it runs as root.
class FullDiskTest : public ::testing::TestWithParam<std::pair<const char*, TProfile (*)()>> {
  protected:
    // Skipping here leaves out the test body, but TearDown still runs, so mounted_ records whether
    // there is anything to unmount.
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small file system needs root";
        mount_ = dir_.File("full");
        QDir().mkpath(mount_);
        if (::mount("tmpfs", mount_.toUtf8().constData(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "no tmpfs here";
        mounted_ = true;
    }
    void TearDown() override {
        // The mount goes before dir_ is destroyed, as TearDown runs ahead of the members'
        // destructors. MNT_DETACH takes it out of the tree even if a file in it is still open,
        // where a plain unmount would report it busy.
        if (mounted_)
            ::umount2(mount_.toUtf8().constData(), MNT_DETACH);
    }
    TempDir dir_;
    QString mount_;
    bool mounted_ = false;
};

TEST_P(FullDiskTest, SaysSoAndLeavesNothing) {
    const TProfile profile = GetParam().second();
    auto task =
        MakeTask(Fixture("long.avi"), mount_ + "/long." + profile.Ext, profile, BuiltInOnly);
    FaultRun run(*task);
    EXPECT_NE(run.result, TConvertResult::Finished);
    EXPECT_EQ(run.failure.Kind, TFailureKind::NoSpace)
        << OutcomeText(run.result, run.failure).toStdString();
    EXPECT_EQ(OutcomeText(run.result, run.failure), "no space left on the device");
    EXPECT_TRUE(Entries(mount_).isEmpty()) << Entries(mount_).join(' ').toStdString();
}

// Pieces are completed while the next one is encoded; a piece that no longer fits still fails
// the run, and what stays behind is whole pieces only.
TEST_P(FullDiskTest, SplitPiecesSayItAndKeepOnlyWholePieces) {
    const TProfile profile = GetParam().second();
    auto task =
        MakeTask(Fixture("long.avi"), mount_ + "/long." + profile.Ext, profile, BuiltInOnly);
    task->SplitInfo.SplitByTime(task->SourceDuration(), 1.0);
    FaultRun run(*task);
    EXPECT_NE(run.result, TConvertResult::Finished);
    EXPECT_EQ(run.failure.Kind, TFailureKind::NoSpace)
        << OutcomeText(run.result, run.failure).toStdString();
    const QStringList left = Entries(mount_);
    // Both bounds guard the test itself: with ten pieces the disk never filled, and with none
    // there is no earlier piece whose wholeness could be checked.
    EXPECT_LT(left.size(), 10) << "every piece fitted: the disk is not full enough to test";
    EXPECT_GE(left.size(), 1) << "no piece fitted: the pieces before the full disk are not tested";
    for (const QString& name : left) {
        EXPECT_TRUE(name.startsWith("long_segment_")) << name.toStdString();
        EXPECT_NEAR(Probe(mount_ + "/" + name).duration, 1.0, 0.2) << name.toStdString();
    }
}

// Six profiles, each run through both tests above, because the write error can come up in
// different places: in an encoder that goes on from piece to piece, in one that holds pictures
// back, or in a plug-in.
INSTANTIATE_TEST_SUITE_P(Faults, FullDiskTest,
                         ::testing::Values(std::pair{"Mp4", &Mp4Profile},
                                           std::pair{"Mp4GoingOn", &Mp4Mpeg4Profile},
                                           std::pair{"Mp4LookingAhead", &Mp4LookingAheadProfile},
                                           std::pair{"Avi", &AviProfile},
                                           std::pair{"WindowsMediaPlugIn", &WmvProfile},
                                           std::pair{"RealMediaPlugIn", &RealProfile}),
                         [](const auto& info) { return std::string(info.param.first); });

// ---- sources shorter than they say ----

struct ShortSourceCase {
    const char* name;
    TDecoderMode mode;
    const char* fixture;
    bool whileReading;  // cut while it is decoded, or before
    TFailureKind expected;
    bool soundOnly = false;  // an output without pictures: they are not decoded, only read
};

class ShortSourceTest : public ::testing::TestWithParam<ShortSourceCase> {};

// A copy of the fixture is cut to a third, either before it is read or during decoding. The
// conversion has to fail and leave the output folder empty, and not pass the short result off as
// finished.
TEST_P(ShortSourceTest, IsAFailureWithoutAnOutput) {
    const ShortSourceCase& c = GetParam();
    TempDir dir;
    const QString source = dir.File(QString("source.") + QFileInfo(c.fixture).suffix());
    ASSERT_TRUE(QFile::copy(Fixture(c.fixture), source));
    const qint64 size = QFileInfo(source).size();
    auto cut = [source, size] { QFile::resize(source, size / 3); };
    if (!c.whileReading)
        cut();
    const TProfile profile = c.soundOnly ? Mp3Profile() : AviProfile();
    auto task = MakeTask(source, dir.File("out/source." + profile.Ext), profile, c.mode);
    // Reading has to succeed on a file cut beforehand as well: its first third must still announce
    // the full ten seconds, or there would be nothing to measure the shortfall against.
    ASSERT_TRUE(task->VideoInfo.ok);
    QDir().mkpath(dir.File("out"));
    // Cut at the first news of an encoded picture: far from where a third of the file ends.
    FaultRun run(*task, c.whileReading ? 1 : -1, [&](TConversion&) {
        if (c.whileReading)
            cut();
    });
    EXPECT_EQ(run.result, TConvertResult::DecodingFailed);
    EXPECT_EQ(run.failure.Kind, c.expected) << OutcomeText(run.result, run.failure).toStdString();
    // Only a source that was short from the start has these figures checked: a third of the file
    // gives less than 5 of the 10 s it announces.
    if (c.expected == TFailureKind::SourceIncomplete) {
        EXPECT_LT(run.failure.Decoded, 5.0);
        EXPECT_NEAR(run.failure.Expected, 10.0, 0.1);
    }
    EXPECT_TRUE(Entries(dir.File("out")).isEmpty())
        << Entries(dir.File("out")).join(' ').toStdString();
}

// Cut while it is read, the source counts as shrunk; cut before, as incomplete. The last row sets
// soundOnly, so the shortfall has to be noticed without decoding pictures.
INSTANTIATE_TEST_SUITE_P(
    Faults, ShortSourceTest,
    ::testing::Values(ShortSourceCase{"CutWhileReadBuiltIn", BuiltInOnly, "long.avi", true,
                                      TFailureKind::SourceShrank},
                      ShortSourceCase{"CutWhileReadDirectShow", DirectShowOnly, "long.avi", true,
                                      TFailureKind::SourceShrank},
                      ShortSourceCase{"CutBeforeBuiltIn", BuiltInOnly, "faststart.mp4", false,
                                      TFailureKind::SourceIncomplete},
                      ShortSourceCase{"CutBeforeDirectShow", DirectShowOnly, "faststart.mp4", false,
                                      TFailureKind::SourceIncomplete},
                      ShortSourceCase{"CutBeforeSoundOnlyBuiltIn", BuiltInOnly, "faststart.mp4",
                                      false, TFailureKind::SourceIncomplete, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- sources that block or are damaged ----

struct UnreadableCase {
    const char* name;
    QByteArray bytes;  // empty: a FIFO
};

class UnreadableSourceTest
    : public ::testing::TestWithParam<std::tuple<UnreadableCase, TDecoderMode>> {};

// The reader must turn the source down without waiting. Opening a FIFO for reading normally blocks
// until a writer comes, and none ever does here.
TEST_P(UnreadableSourceTest, IsRefusedAtOnce) {
    const auto& [c, mode] = GetParam();
    TempDir dir;
    const QString path = dir.File(c.name);
    if (c.bytes.isEmpty())
        ASSERT_EQ(::mkfifo(path.toUtf8().constData(), 0600), 0);
    else
        dir.Write(c.name, c.bytes);
    QElapsedTimer timer;
    timer.start();
    TVideoInfoReader info(path);
    EXPECT_FALSE(info.Read(true, mode));
    EXPECT_LT(timer.elapsed(), 10000);
}

// Three sources in three modes make nine tests. The two damaged files hold four bytes each, a
// format's signature with nothing behind it.
INSTANTIATE_TEST_SUITE_P(
    Faults, UnreadableSourceTest,
    ::testing::Combine(::testing::Values(UnreadableCase{"fifo.avi", {}},
                                         UnreadableCase{"tiny.rm", ".RMF"},
                                         UnreadableCase{"junk.avi", "RIFF"}),
                       ::testing::Values(BuiltInThenDirectShow, BuiltInOnly, DirectShowOnly)),
    [](const auto& info) {
        return QFileInfo(std::get<0>(info.param).name).completeBaseName().toStdString() +
               ModeName(std::get<1>(info.param));
    });

// A source replaced by a FIFO after it was read: decoding refuses it instead of blocking.
class ReplacedByFifoTest : public ::testing::TestWithParam<TDecoderMode> {};

TEST_P(ReplacedByFifoTest, FailsAtOnceSayingWhy) {
    TempDir dir;
    const QString source = dir.File("clip.avi");
    ASSERT_TRUE(QFile::copy(Fixture("clip.avi"), source));
    // The task reads the clip while it is still a regular file, so the refusal tested here has to
    // come from the conversion.
    auto task = MakeTask(source, dir.File("out.avi"), AviProfile(), GetParam());
    ASSERT_TRUE(task->VideoInfo.ok);
    QFile::remove(source);
    ASSERT_EQ(::mkfifo(source.toUtf8().constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    FaultRun run(*task);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(run.result, TConvertResult::DecodingFailed);
    EXPECT_EQ(run.failure.Kind, TFailureKind::SourceNotRegular);
    EXPECT_EQ(OutcomeText(run.result, run.failure), "the source is not a regular file");
}

INSTANTIATE_TEST_SUITE_P(Faults, ReplacedByFifoTest, ::testing::Values(BuiltInOnly, DirectShowOnly),
                         [](const auto& info) { return std::string(ModeName(info.param)); });

// ---- names the file system cannot hold ----

TEST(OutputNameTest, ANameTooLongFailsBeforeAnythingIsWritten) {
    TempDir dir;
    // 304 characters with the extension, while common Linux file systems allow 255 bytes for a
    // name.
    const QString name = QString(300, 'n') + ".avi";
    auto task = MakeTask(Fixture("clip.avi"), dir.File(name), AviProfile(), BuiltInOnly);
    FaultRun run(*task);
    EXPECT_EQ(run.result, TConvertResult::OutputFailed);
    EXPECT_EQ(run.failure.Kind, TFailureKind::NameTooLong);
    EXPECT_TRUE(OutcomeText(run.result, run.failure).endsWith("is too long for the file system"));
    EXPECT_TRUE(Entries(dir.Path()).isEmpty());
}

// ---- joined streams and wrapped clocks ----

struct JoinedCase {
    const char* name;
    QString (*source)();
    TDecoderMode mode;
};

class JoinedStreamTest : public ::testing::TestWithParam<JoinedCase> {};

// Converts a stream whose clock jumps or starts over and compares the pictures before and after.
// The output has to have one rising timeline, with nothing lost beyond a single picture.
TEST_P(JoinedStreamTest, KeepsEveryPictureInOrder) {
    const JoinedCase& c = GetParam();
    TempDir dir;
    const QString source = c.source();
    auto task = MakeTask(source, dir.File("joined.mp4"), Mp4Profile(), c.mode);
    ASSERT_TRUE(task->VideoInfo.ok);
    FaultRun run(*task);
    EXPECT_EQ(run.result, TConvertResult::Finished);
    EXPECT_FALSE(run.failure.IsSet()) << OutcomeText(run.result, run.failure).toStdString();
    const QString output = dir.File("joined.mp4");
    const int in = CountVideoFrames(source);
    const int out = CountVideoFrames(output);
    ASSERT_GT(in, 0);
    // Every picture once; a gap a demuxer puts at a join may be filled by repeating one.
    EXPECT_GE(out, in - 1);
    EXPECT_LE(out, in * 11 / 10);
    // The sources are taken to run at 25 pictures a second, so 100 pictures must last at least 3.8
    // s. Dropping what follows a restarted clock as late would fall short of that.
    EXPECT_GE(Probe(output).duration, in / 25.0 - 0.2);
    // A clock going back at the join or the wrap would show here as a packet time lower than the
    // one before it.
    EXPECT_TRUE(PacketTimesMonotonic(output, "v:0"));
    EXPECT_TRUE(PacketTimesMonotonic(output, "a:0"));
}

namespace {
QString JoinedTs() {
    return JoinedFixture("joined.ts", "part.ts", 2);
}
QString JoinedVob() {
    return JoinedFixture("joined.vob", "part.vob", 2);
}
// Time stamps in a transport stream have 33 bits at 90 kHz, so they return to 0 after 2^33 / 90000
// = 95443 s, about 26.5 hours.
QString WrappedTs() {
    return Fixture("wrap.ts");
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(Faults, JoinedStreamTest,
                         ::testing::Values(JoinedCase{"TsBuiltIn", &JoinedTs, BuiltInOnly},
                                           JoinedCase{"TsDirectShow", &JoinedTs, DirectShowOnly},
                                           JoinedCase{"VobBuiltIn", &JoinedVob, BuiltInOnly},
                                           JoinedCase{"VobDirectShow", &JoinedVob, DirectShowOnly},
                                           JoinedCase{"WrappedBuiltIn", &WrappedTs, BuiltInOnly},
                                           JoinedCase{"WrappedDirectShow", &WrappedTs,
                                                      DirectShowOnly}),
                         [](const auto& info) { return std::string(info.param.name); });

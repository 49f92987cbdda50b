// Decoding runs ahead of a slow encoder through a queue of a few pictures and sound blocks:
// nothing may be dropped or change places on the way, and a stop must not wait on a full queue.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include "TaskRun.h"
#include "engine/FailureText.h"
#include "support/EventLoop.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Lossless, so every picture and every sample of the output can be compared with the source's;
// at the slower preset far slower than decoding the source, so the queue runs full.
TProfile Lossless(const char* preset = "slower") {
    return MakeProfile("matroska", "mkv", 0,
                       {{"vcodec", "libx264"},
                        {"qp", "0"},
                        {"preset", preset},
                        {"acodec", "flac"},
                        {"ar", "44100"},
                        {"ac", "2"}});
}

// Lossless pictures that differ from each other and sound that never repeats; muxing adds
// options of the file's layout. The sound lasts as long as the pictures unless soundSeconds says.
QString MakeSource(const TempDir& dir, const QString& name, int seconds,
                   const QStringList& muxing = {}, int soundSeconds = -1) {
    const QString path = dir.File(name);
    const QString length = QString::number(seconds);
    const QString soundLength = QString::number(soundSeconds < 0 ? seconds : soundSeconds);
    EXPECT_TRUE(RunFfmpeg(
        QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=" + length, "-f",
                    "lavfi", "-i",
                    "anoisesrc=seed=7:amplitude=0.5:sample_rate=44100:duration=" + soundLength,
                    "-ac", "2", "-c:v", "ffv1", "-c:a", "pcm_s16le"} +
        muxing + QStringList{path}));
    return path;
}

QByteArray Sound(const QString& path) {
    QByteArray pcm;
    RunFfmpeg({"-i", path, "-map", "0:a", "-f", "s16le", "-ac", "2", "-ar", "44100", "-"}, &pcm);
    return pcm;
}

std::string DecoderName(const ::testing::TestParamInfo<TDecoderMode>& info) {
    return info.param == BuiltInOnly ? "BuiltIn" : "DirectShow";
}

}  // namespace

class PipelineTest : public ::testing::TestWithParam<TDecoderMode> {};

TEST_P(PipelineTest, EveryPictureAndSampleArrivesInOrder) {
    TempDir dir;
    const QString source = MakeSource(dir, "source.mkv", 3);
    const QString output = dir.File("converted.mkv");
    auto task = MakeTask(source, output, Lossless(), GetParam());
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);

    const QStringList want = PictureHashes(source);
    ASSERT_EQ(want.size(), 75);
    EXPECT_EQ(PictureHashes(output), want);
    EXPECT_EQ(run.pictures, want.size());

    // The output's sound is the source's, sample for sample; the encoder may only pad its end.
    const QByteArray wantSound = Sound(source), gotSound = Sound(output);
    ASSERT_EQ(wantSound.size(), 3 * 44100 * 4);
    ASSERT_GE(gotSound.size(), wantSound.size());
    EXPECT_TRUE(gotSound.left(wantSound.size()) == wantSound);
    EXPECT_LT(gotSound.size() - wantSound.size(), 44100 / 5 * 4);
}

TEST_P(PipelineTest, StopWithAFullQueueEndsTheRunAndTheNextRunIsWhole) {
    TempDir dir;
    const QString source = MakeSource(dir, "source.mkv", 6);
    const QString output = dir.File("converted.mkv");
    auto task = MakeTask(source, output, Lossless(), GetParam());
    int finished = 0, pictures = 0;
    {
        TConversion c(*task);
        QObject::connect(&c, &TConversion::Finished, [&] { ++finished; });
        QObject::connect(&c, &TConversion::Encoded, [&](int count, double) { pictures += count; });
        c.Start();
        // Once the slow encoder has given back a picture, the decoder has filled the queue.
        ASSERT_TRUE(PumpUntil([&] { return pictures > 0 || finished > 0; }));
        ASSERT_EQ(finished, 0) << "the run ended before it could be stopped";
        c.Stop();
        ASSERT_TRUE(PumpUntil([&] { return finished > 0; }, 30000));
        Pump(100);  // a second end notice would come now
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(c.Failure().Kind, TFailureKind::Stopped);
        EXPECT_FALSE(QFileInfo::exists(output));
        EXPECT_EQ(QDir(dir.Path()).entryList({".reelcast~*"}, QDir::Files | QDir::Hidden).size(),
                  0);
    }

    // The task runs again in full: the stop left nothing behind.
    TaskRun again(*task);
    EXPECT_EQ(again.result, TConvertResult::Finished);
    EXPECT_EQ(PictureHashes(output), PictureHashes(source));
}

INSTANTIATE_TEST_SUITE_P(Decoders, PipelineTest, ::testing::Values(BuiltInOnly, DirectShowOnly),
                         DecoderName);

// Pieces of a split by time come from one decoder run handed from output to output: together
// they hold every picture and every sample of the source once, whichever stream the file
// delivers first, also where the encoder looks ahead past a cut and reorders its pictures.
struct PiecesCase {
    const char* name;
    TDecoderMode mode;
    const char* file;
    QStringList muxing;
    const char* preset = "ultrafast";
    const char* lookahead = nullptr;  // x264's, in pictures
};

void PrintTo(const PiecesCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitPiecesTest : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(SplitPiecesTest, TogetherThePiecesHoldTheSourceOnce) {
    TempDir dir;
    const PiecesCase& c = GetParam();
    const QString source = MakeSource(dir, c.file, 3, c.muxing);
    TProfile profile = Lossless(c.preset);
    if (c.lookahead)
        AddParameter(profile, "rc-lookahead", c.lookahead);
    auto task = MakeTask(source, dir.File("piece.mkv"), profile, c.mode);
    task->SplitInfo.SplitByTime(task->SourceDuration(), 1.0);
    ASSERT_EQ(task->SplitInfo.Segments.size(), 3u);
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    EXPECT_EQ(run.begins, (std::vector<int>{0, 1, 2}));

    QStringList pictures;
    QByteArray sound;
    for (int i = 1; i <= 3; ++i) {
        const QString piece = dir.File(QString("piece_segment_%1.mkv").arg(i));
        EXPECT_TRUE(StartsWithKeyFrame(piece)) << i;
        EXPECT_TRUE(DecodesCleanly(piece)) << i;
        const QStringList own = PictureHashes(piece);
        EXPECT_EQ(own.size(), 25) << i;
        pictures += own;
        const QByteArray pcm = Sound(piece);
        // Matroska keeps times in milliseconds: a cut may fall that far from the second.
        EXPECT_NEAR(pcm.size() / 4, 44100, 45) << i;
        sound += pcm;
    }
    EXPECT_EQ(pictures, PictureHashes(source));
    const QByteArray want = Sound(source);
    EXPECT_TRUE(sound == want) << sound.size() << " bytes of " << want.size();
}

INSTANTIATE_TEST_SUITE_P(
    Files, SplitPiecesTest,
    ::testing::Values(
        PiecesCase{"BuiltIn", BuiltInOnly, "source.mkv", {}},
        PiecesCase{"DirectShow", DirectShowOnly, "source.mkv", {}},
        // The sound of this file comes a second and a half before its pictures.
        PiecesCase{"SoundAheadBuiltIn", BuiltInOnly, "ahead.avi", {"-audio_preload", "1500000"}},
        PiecesCase{
            "SoundAheadDirectShow", DirectShowOnly, "ahead.avi", {"-audio_preload", "1500000"}},
        // The encoder holds fewer pictures than a piece has, and more.
        PiecesCase{"LooksAheadBuiltIn", BuiltInOnly, "source.mkv", {}, "medium", "10"},
        PiecesCase{"LooksPastTheCutBuiltIn", BuiltInOnly, "source.mkv", {}, "medium", "40"}),
    [](const auto& info) { return std::string(info.param.name); });

// A codec that holds no picture back goes on from piece to piece without being opened again:
// each piece still starts at 0 with a key frame, holds its own pictures and exactly its sound.
// A split by size takes the same way, and its pieces hold as much sound as pictures wherever the
// decoder brings one stream ahead of the other.
struct ContinuedCase {
    const char* name;
    TDecoderMode mode;
    bool bySize;
    int fps = 25;  // of the output; the source has 25
    const char* file = "source.mkv";
    QStringList muxing = {};
    int seconds = 3;
};

void PrintTo(const ContinuedCase& c, std::ostream* os) {
    *os << c.name;
}

const QStringList kSoundAhead = {"-audio_preload", "1500000"};

class ContinuedPiecesTest : public ::testing::TestWithParam<ContinuedCase> {};

TEST_P(ContinuedPiecesTest, EachPieceStartsWithAKeyFrameAndItsOwnPictures) {
    TempDir dir;
    const ContinuedCase& c = GetParam();
    const QString source = MakeSource(dir, c.file, c.seconds, c.muxing);
    TProfile avi = MakeProfile("avi", "avi", 0,
                               {{"vcodec", "mpeg4"},
                                {"qscale", "2"},
                                {"acodec", "pcm_s16le"},
                                {"ar", "44100"},
                                {"ac", "2"}});
    AddParameter(avi, "r", QString::number(c.fps));
    auto whole = MakeTask(source, dir.File("whole.avi"), avi, c.mode);
    ASSERT_EQ(TaskRun(*whole).result, TConvertResult::Finished);
    const int wholeFrames = CountVideoFrames(dir.File("whole.avi"));
    auto task = MakeTask(source, dir.File("piece.avi"), avi, c.mode);
    if (c.bySize) {
        task->SplitInfo.SplitMode = TSplitMode::BySize;
        task->SplitInfo.SplitSizeMB = 1;
    } else {
        task->SplitInfo.SplitByTime(task->SourceDuration(), 1.0);
    }
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished)
        << OutcomeText(run.result, run.failure).toStdString();
    // GStreamer's two streaming threads may bring one stream seconds ahead of the other, and a
    // cut by size waits for the one behind: there, the first cut may come late.
    if (!c.bySize || c.mode == BuiltInOnly) {
        ASSERT_GE(run.begins.size(), 2u);
    }

    QByteArray sound;
    double start = 0;  // of the piece, in the source
    int frames = 0;
    for (size_t i = 1; i <= run.begins.size(); ++i) {
        const QString piece = dir.File(QString("piece_segment_%1.avi").arg(i));
        SCOPED_TRACE(piece.toStdString());
        EXPECT_TRUE(StartsWithKeyFrame(piece));
        const int own = CountVideoFrames(piece);
        const ProbeResult probe = Probe(piece);
        EXPECT_NEAR(probe.startTime, 0, 0.05);
        EXPECT_NEAR(probe.duration, own / static_cast<double>(c.fps), 0.1);
        if (!c.bySize && i < run.begins.size()) {
            // As many as its length holds: the last picture before the cut may be nearer the
            // frame at the cut, which is the next piece's. The last piece ends as a whole
            // conversion does.
            EXPECT_EQ(own, c.fps);
        }
        // The first picture is the source's picture at the cut, not one next to it.
        const double here = Ssim(piece, 0, source, start);
        EXPECT_GT(here, 0.9);
        if (start > 0) {
            EXPECT_GT(here, Ssim(piece, 0, source, start - 0.04) + 0.01);
        }
        EXPECT_GT(here, Ssim(piece, 0, source, start + 0.04) + 0.01);
        const QByteArray pcm = Sound(piece);
        if (!c.bySize) {
            // Matroska keeps times in milliseconds: a cut may fall that far from the second.
            EXPECT_NEAR(pcm.size() / 4, 44100, 45);
        } else if (i < run.begins.size()) {
            // The cut falls within a picture of where the stream ahead had got.
            EXPECT_NEAR(pcm.size() / 4 / 44100.0, own / static_cast<double>(c.fps),
                        1.0 / c.fps + 1e-3);
        }
        sound += pcm;
        frames += own;
        start += own / static_cast<double>(c.fps);
    }
    EXPECT_EQ(frames, wholeFrames);
    EXPECT_TRUE(sound == Sound(source)) << sound.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Files, ContinuedPiecesTest,
    ::testing::Values(ContinuedCase{"ByTimeBuiltIn", BuiltInOnly, false},
                      ContinuedCase{"ByTimeDirectShow", DirectShowOnly, false},
                      ContinuedCase{"BySizeBuiltIn", BuiltInOnly, true},
                      // The sound of this file comes a second and a half before its pictures;
                      // GStreamer's threads may bring it further ahead still.
                      ContinuedCase{"BySizeSoundAheadBuiltIn", BuiltInOnly, true, 25, "ahead.avi",
                                    kSoundAhead, 12},
                      ContinuedCase{"BySizeSoundAheadDirectShow", DirectShowOnly, true, 25,
                                    "ahead.avi", kSoundAhead, 12},
                      ContinuedCase{"FewerFramesBuiltIn", BuiltInOnly, false, 10},
                      ContinuedCase{"FewerFramesDirectShow", DirectShowOnly, false, 10},
                      ContinuedCase{"MoreFramesBuiltIn", BuiltInOnly, false, 50}),
    [](const auto& info) { return std::string(info.param.name); });

// An output without pictures holds the source's sound sample for sample, also where the sound
// ends before the pictures do. The built-in decoder passes the pictures by undecoded.
struct SoundOnlyCase {
    const char* name;
    TDecoderMode mode;
    int soundSeconds;  // of a 3 s source
    bool pieces;       // split by time into 1 s pieces
};

void PrintTo(const SoundOnlyCase& c, std::ostream* os) {
    *os << c.name;
}

class SoundOnlyTest : public ::testing::TestWithParam<SoundOnlyCase> {};

TEST_P(SoundOnlyTest, TheSoundIsWholeWithoutThePictures) {
    TempDir dir;
    const SoundOnlyCase& c = GetParam();
    const QString source = MakeSource(dir, "source.mkv", 3, {}, c.soundSeconds);
    const TProfile flac = MakeProfile(
        "flac", "flac", 0, {{"vn", "1"}, {"acodec", "flac"}, {"ar", "44100"}, {"ac", "2"}});
    auto task = MakeTask(source, dir.File("sound.flac"), flac, c.mode);
    if (c.pieces)
        task->SplitInfo.SplitByTime(task->SourceDuration(), 1.0);
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished)
        << OutcomeText(run.result, run.failure).toStdString();

    QStringList outputs{dir.File("sound.flac")};
    if (c.pieces)
        outputs = {dir.File("sound_segment_1.flac"), dir.File("sound_segment_2.flac"),
                   dir.File("sound_segment_3.flac")};
    QByteArray sound;
    for (const QString& output : outputs) {
        EXPECT_TRUE(PictureHashes(output).isEmpty()) << output.toStdString();
        const QByteArray pcm = Sound(output);
        if (c.pieces) {
            // Matroska keeps times in milliseconds: a cut may fall that far from the second.
            EXPECT_NEAR(pcm.size() / 4, 44100, 45) << output.toStdString();
        }
        sound += pcm;
    }
    const QByteArray want = Sound(source);
    ASSERT_EQ(want.size(), c.soundSeconds * 44100 * 4);
    EXPECT_TRUE(sound == want) << sound.size() << " bytes of " << want.size();
    if (c.mode == BuiltInOnly) {
        EXPECT_EQ(run.pictures, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SoundOnlyTest,
    ::testing::Values(SoundOnlyCase{"BuiltIn", BuiltInOnly, 3, false},
                      SoundOnlyCase{"DirectShow", DirectShowOnly, 3, false},
                      SoundOnlyCase{"ShortSoundBuiltIn", BuiltInOnly, 1, false},
                      SoundOnlyCase{"ShortSoundDirectShow", DirectShowOnly, 1, false},
                      SoundOnlyCase{"PiecesBuiltIn", BuiltInOnly, 3, true},
                      SoundOnlyCase{"PiecesDirectShow", DirectShowOnly, 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

// AAC goes on in one encoder across the cuts of a split: every piece starts and ends at its cut,
// and the pieces end to end hold what a whole conversion holds, sample for sample (a fresh
// encoder per piece starts its sound anew at every cut). Without noise substitution, whose
// noise a decoder draws from where it started, the sound decodes the same from any packet on.
struct AacPiecesCase {
    const char* name;
    TDecoderMode mode;
    bool pictures;  // MPEG-4 pictures, which go on too
};

void PrintTo(const AacPiecesCase& c, std::ostream* os) {
    *os << c.name;
}

class AacPiecesTest : public ::testing::TestWithParam<AacPiecesCase> {};

TEST_P(AacPiecesTest, ThePiecesEndToEndAreTheWholeConversion) {
    TempDir dir;
    const AacPiecesCase& c = GetParam();
    const QString source = MakeSource(dir, "source.mkv", 3);
    const QString ext = c.pictures ? "mp4" : "m4a";
    TProfile profile = MakeProfile(
        c.pictures ? "mp4" : "ipod", ext.toUtf8().constData(), 0,
        {{"acodec", "aac"}, {"aac_pns", "0"}, {"ab", "128"}, {"ar", "44100"}, {"ac", "2"}});
    AddParameter(profile, c.pictures ? "vcodec" : "vn", c.pictures ? "mpeg4" : "1");
    auto whole = MakeTask(source, dir.File("whole." + ext), profile, c.mode);
    ASSERT_EQ(TaskRun(*whole).result, TConvertResult::Finished);
    // Decoders give a last packet whole, where the file says it ends earlier.
    const QString wholeFile = dir.File("whole." + ext);
    const QByteArray want = Sound(wholeFile).left(static_cast<int>(StatedSoundEnd(wholeFile)) * 4);
    ASSERT_EQ(want.size(), 3 * 44100 * 4);

    auto split = MakeTask(source, dir.File("piece." + ext), profile, c.mode);
    split->SplitInfo.SplitByTime(split->SourceDuration(), 1.0);
    TaskRun run(*split);
    ASSERT_EQ(run.result, TConvertResult::Finished)
        << OutcomeText(run.result, run.failure).toStdString();
    // Where each piece's sound is in the whole conversion's: its first samples are found there,
    // as they are, near the second the piece starts at.
    QStringList pieces;
    std::vector<QByteArray> sounds;
    std::vector<int> starts;
    for (int i = 0; i < 3; ++i) {
        pieces << dir.File(QString("piece_segment_%1.%2").arg(i + 1).arg(ext));
        sounds.push_back(Sound(pieces.back()));
        const QByteArray head = sounds.back().left(4096);
        ASSERT_EQ(head.size(), 4096) << pieces.back().toStdString();
        int found = -1;
        for (int at = std::max(0, i * 44100 - 200); at <= i * 44100 + 200 && found < 0; ++at)
            if (want.mid(at * 4, head.size()) == head)
                found = at;
        ASSERT_GE(found, 0) << pieces.back().toStdString() << " starts with sound of its own";
        starts.push_back(found);
    }
    EXPECT_EQ(starts[0], 0);
    starts.push_back(3 * 44100);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(pieces[i].toStdString());
        const int length = starts[i + 1] - starts[i];
        EXPECT_NEAR(length, 44100, 100);
        EXPECT_TRUE(sounds[i].left(length * 4) == want.mid(starts[i] * 4, length * 4));
        // The muxer states a file's length in whole milliseconds.
        EXPECT_NEAR(StatedSoundEnd(pieces[i]), length, 45);
        EXPECT_NEAR(Probe(pieces[i]).startTime, 0, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AacPiecesTest,
                         ::testing::Values(AacPiecesCase{"SoundOnlyBuiltIn", BuiltInOnly, false},
                                           AacPiecesCase{"SoundOnlyDirectShow", DirectShowOnly,
                                                         false},
                                           AacPiecesCase{"WithPicturesBuiltIn", BuiltInOnly, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A merge without pictures still gives each item the length of its pictures: the next item's
// sound starts where the pictures of the one before it end, as it does with pictures.
TEST(SoundOnlyMergeTest, EachItemKeepsTheLengthOfItsPictures) {
    TempDir dir;
    const QString first = MakeSource(dir, "first.mkv", 3, {}, 1);
    const QString second = MakeSource(dir, "second.mkv", 2);
    std::vector<std::unique_ptr<TVideoConvertTask>> items;
    items.push_back(MakeTask(first, {}, Lossless()));
    items.push_back(MakeTask(second, {}, Lossless()));
    const TProfile flac = MakeProfile(
        "flac", "flac", 0, {{"vn", "1"}, {"acodec", "flac"}, {"ar", "44100"}, {"ac", "2"}});
    TVideoMergeTask merge(flac, std::move(items));
    merge.OutputFile = dir.File("merged.flac");
    TaskRun run(merge);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    EXPECT_EQ(run.pictures, 0);

    const QByteArray got = Sound(dir.File("merged.flac"));
    const QByteArray head = Sound(first), tail = Sound(second);
    ASSERT_EQ(head.size(), 44100 * 4);
    // 1 s of sound, silence to the end of its 3 s of pictures, then the second item's 2 s.
    EXPECT_NEAR(got.size() / 4, 5 * 44100, 45);
    EXPECT_TRUE(got.left(head.size()) == head);
    EXPECT_TRUE(got.right(tail.size()) == tail);
    const QByteArray gap = got.mid(head.size(), got.size() - head.size() - tail.size());
    EXPECT_EQ(gap.count('\0'), gap.size());
}

// Controllers share nothing: two run at once, and stopping one leaves the other whole.
TEST(ParallelControllersTest, StoppingOneOfTwoLeavesTheOtherWhole) {
    TempDir dir;
    const TProfile profile = MakeProfile("avi", "avi", 0,
                                         {{"vcodec", "mpeg4"},
                                          {"acodec", "libmp3lame"},
                                          {"b", "800"},
                                          {"ab", "128"},
                                          {"ar", "44100"},
                                          {"ac", "2"}});
    auto stopped = MakeTask(Fixture("long.avi"), dir.File("stopped.avi"), profile, BuiltInOnly);
    auto kept = MakeTask(Fixture("clip.avi"), dir.File("kept.avi"), profile, DirectShowOnly);
    struct Run {
        std::unique_ptr<TConversion> controller;
        int finished = 0, pictures = 0;
    } runs[] = {{std::make_unique<TConversion>(*stopped)}, {std::make_unique<TConversion>(*kept)}};
    for (Run& r : runs) {
        TConversion* c = r.controller.get();
        QObject::connect(c, &TConversion::Finished, [&r] { ++r.finished; });
        QObject::connect(c, &TConversion::Encoded,
                         [&r](int count, double) { r.pictures += count; });
        c->Start();
    }
    ASSERT_TRUE(PumpUntil([&] { return runs[0].pictures > 0 && runs[1].pictures > 0; }));
    ASSERT_EQ(runs[0].finished, 0) << "ten seconds converted before the other began";
    runs[0].controller->Stop();
    ASSERT_TRUE(PumpUntil([&] { return runs[0].finished > 0 && runs[1].finished > 0; }, 120000));
    Pump(100);  // a second end notice would come now
    EXPECT_EQ(runs[0].finished, 1);
    EXPECT_EQ(runs[1].finished, 1);

    EXPECT_EQ(runs[0].controller->Failure().Kind, TFailureKind::Stopped);
    EXPECT_FALSE(QFileInfo::exists(dir.File("stopped.avi")));
    EXPECT_EQ(runs[1].controller->Result(), TConvertResult::Finished);
    EXPECT_FALSE(runs[1].controller->Failure().IsSet());
    // Every picture of the source went in (the AVI muxer may repeat the last one).
    const int sourcePictures = CountVideoFrames(Fixture("clip.avi"));
    EXPECT_EQ(runs[1].pictures, sourcePictures);
    EXPECT_GE(CountVideoFrames(dir.File("kept.avi")), sourcePictures);
    EXPECT_NEAR(Probe(dir.File("kept.avi")).duration, Probe(Fixture("clip.avi")).duration, 0.1);
}

// The DirectShow decoder tells its end on the main thread, while the encoder still holds all of
// a short source in its look-ahead: the last pictures are encoded and the file closed on the
// encoding thread, and the window's thread goes on (it waited for seconds here before).
TEST(PipelineEndTest, TheMainThreadNeverWaitsForTheEncoder) {
    TempDir dir;
    const QString source = dir.File("short.mkv");
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=24:duration=0.75",
                           "-c:v", "ffv1", source}));
    const TProfile slow = MakeProfile(
        "matroska", "mkv", 0, {{"vcodec", "libx264"}, {"preset", "placebo"}, {"s", "1920x1080"}});
    auto task = MakeTask(source, dir.File("slow.mkv"), slow, DirectShowOnly);
    QElapsedTimer clock;
    qint64 last = -1, worst = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (last >= 0)
            worst = std::max(worst, now - last);
        last = now;
    });
    clock.start();
    tick.start();
    TaskRun run(*task);
    tick.stop();
    ASSERT_EQ(run.result, TConvertResult::Finished);
    EXPECT_EQ(CountVideoFrames(dir.File("slow.mkv")), 18);
    EXPECT_LT(worst, 1500) << "the main thread stood still for " << worst << " ms of a "
                           << clock.elapsed() << " ms run";
}

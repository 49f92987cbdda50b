// A source's sound tracks reach the output as the task keeps them: each with its own tone,
// length, rate, channels, language and title, in the order kept, through cuts and splits.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "TaskRun.h"
#include "engine/SoundTracks.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// ac 0: each track keeps its channels.
TProfile Tracks(const char* format, const char* ext, const char* acodec) {
    const bool vp8 = QLatin1String(format) == "webm";
    return MakeProfile(format, ext, 0,
                       {{"vcodec", vp8 ? "libvpx" : "libx264"},
                        {vp8 ? "deadline" : "preset", vp8 ? "realtime" : "ultrafast"},
                        {"acodec", acodec},
                        {"ar", "48000"},
                        {"ac", "0"},
                        {"b", "400"},
                        {"ab", "96"}});
}

// What the source's tracks are: tone, length, channels, language, title.
struct TTrack {
    double Tone, Seconds;
    int Channels;
    const char* Language;
    const char* Title;
};
const TTrack kMain{440, 3, 2, "eng", "Main"};
const TTrack kCommentary{1000, 2, 1, "fre", "Commentary"};

struct KeepCase {
    const char* name;
    const char* format;
    const char* ext;
    const char* acodec;
    TSoundTracks keep;
    std::vector<int> ticked;
    std::vector<TTrack> want;  // the output's sound tracks, in order
    // What of the tags the file type stores for its streams.
    enum TTags : uint8_t { Both, LanguageOnly, None } tags = Both;
};

class KeepTest : public ::testing::TestWithParam<KeepCase> {};

// Each kept track sounds as its source track did, for as long, with its own tags.
void ExpectTracks(const QString& output, const std::vector<TTrack>& want, double from,
                  double seconds, KeepCase::TTags tags = KeepCase::Both) {
    const ProbeResult probe = Probe(output);
    ASSERT_TRUE(probe.ok) << output.toStdString();
    std::vector<const ProbeStream*> sound;
    for (const ProbeStream& s : probe.streams)
        if (s.type == "audio")
            sound.push_back(&s);
    ASSERT_EQ(sound.size(), want.size()) << output.toStdString();
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const TTrack& t = want[i];
        EXPECT_EQ(sound[i]->language, tags == KeepCase::None ? "" : t.Language);
        EXPECT_EQ(sound[i]->title, tags == KeepCase::Both ? t.Title : "");
        EXPECT_EQ(sound[i]->channels, t.Channels);
        const double length = std::min(seconds, t.Seconds - from);
        const double samples = static_cast<double>(CountAudioSamples(output, static_cast<int>(i)));
        EXPECT_NEAR(samples / sound[i]->sampleRate, length, 0.08);
        EXPECT_NEAR(ToneOf(output, static_cast<int>(i), 0.1, length - 0.1), t.Tone, t.Tone * 0.03);
    }
}

}  // namespace

TEST_P(KeepTest, KeptTracksKeepTheirToneLengthAndTags) {
    const KeepCase& c = GetParam();
    TempDir dir;
    const QString output = dir.File(QString("out.") + c.ext);
    auto task = MakeTask(Fixture("tracks.mkv"), output, Tracks(c.format, c.ext, c.acodec));
    task->SoundTracks = c.keep;
    task->TickedSoundTracks = c.ticked;
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    ExpectTracks(output, c.want, 0, 3, c.tags);
}

INSTANTIATE_TEST_SUITE_P(
    SoundTracks, KeepTest,
    ::testing::Values(
        KeepCase{"ChosenOne", "matroska", "mkv", "aac", TSoundTracks::Chosen, {}, {kMain}},
        KeepCase{
            "AllIntoMkv", "matroska", "mkv", "aac", TSoundTracks::All, {}, {kMain, kCommentary}},
        KeepCase{"AllIntoMp4",
                 "mp4",
                 "mp4",
                 "aac",
                 TSoundTracks::All,
                 {},
                 {kMain, kCommentary},
                 KeepCase::LanguageOnly},
        KeepCase{
            "AllIntoWebm", "webm", "webm", "libopus", TSoundTracks::All, {}, {kMain, kCommentary}},
        KeepCase{"TickedInTheirOrder",
                 "matroska",
                 "mkv",
                 "aac",
                 TSoundTracks::Ticked,
                 {1, 0},
                 {kCommentary, kMain}},
        KeepCase{"TickedSecondAlone",
                 "matroska",
                 "mkv",
                 "aac",
                 TSoundTracks::Ticked,
                 {1},
                 {kCommentary}},
        // A format of one sound track takes the first of those asked.
        KeepCase{"FlvTakesTheFirst",
                 "flv",
                 "flv",
                 "libmp3lame",
                 TSoundTracks::All,
                 {},
                 {kMain},
                 KeepCase::None}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoundTracks, OneTrackFormatsAndTheGraphDecoderKeepTheFirst) {
    TVideoConvertTask task(Fixture("tracks.mkv"));
    ASSERT_TRUE(task.VideoInfo.Read(true, BuiltInOnly));
    task.ApplyProfile(Tracks("matroska", "mkv", "aac"));
    task.SoundTracks = TSoundTracks::Ticked;
    task.TickedSoundTracks = {1, 0, 7};  // 7: not in the source
    EXPECT_EQ(KeptSoundTracks(task), (std::vector<int>{1, 0}));
    EXPECT_FALSE(SoundTracksLeftOut(task));
    task.ApplyProfile(Tracks("flv", "flv", "libmp3lame"));
    EXPECT_EQ(KeptSoundTracks(task), std::vector<int>{1});
    EXPECT_TRUE(SoundTracksLeftOut(task));
}

// A split by time cuts every track at the same places: each piece holds its part of each.
TEST(SoundTracks, SplitPiecesCarryTheirPartOfEachTrack) {
    TempDir dir;
    const QString output = dir.File("split.mkv");
    auto task = MakeTask(Fixture("tracks.mkv"), output, Tracks("matroska", "mkv", "aac"));
    task->SoundTracks = TSoundTracks::All;
    task->SplitInfo.SplitByTime(task->SourceDuration(), 1.6);
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    ASSERT_EQ(task->Outcome.Outputs.size(), 2);
    {
        SCOPED_TRACE("first piece");
        ExpectTracks(task->Outcome.Outputs[0], {kMain, kCommentary}, 0, 1.6);
    }
    {
        SCOPED_TRACE("second piece");
        ExpectTracks(task->Outcome.Outputs[1], {kMain, kCommentary}, 1.6, 1.4);
    }
}

// A merge keeps each item's tracks in their places: the second item's commentary starts where
// the item does, after the silence where the first item's shorter commentary had ended.
TEST(SoundTracks, MergedItemsKeepEachTrackInItsPlace) {
    TempDir dir;
    const TProfile profile = Tracks("matroska", "mkv", "aac");
    std::vector<std::unique_ptr<TVideoConvertTask>> items;
    for (int i = 0; i < 2; ++i) {
        items.push_back(MakeTask(Fixture("tracks.mkv"), {}, profile));
        items.back()->SoundTracks = TSoundTracks::All;
    }
    TVideoMergeTask merge(profile, std::move(items));
    merge.OutputFile = dir.File("merged.mkv");
    TaskRun run(merge);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    const QString output = merge.OutputFile;
    ASSERT_EQ(Probe(output).streams.size(), 3u);
    EXPECT_NEAR(ToneOf(output, 0, 0.1, 5.9), kMain.Tone, kMain.Tone * 0.03);
    EXPECT_NEAR(ToneOf(output, 1, 0.1, 1.9), kCommentary.Tone, kCommentary.Tone * 0.03);
    EXPECT_NEAR(ToneOf(output, 1, 3.1, 4.9), kCommentary.Tone, kCommentary.Tone * 0.03);
    // The commentary ends a second before the main track, as in the second item.
    const double main = static_cast<double>(CountAudioSamples(output, 0)) / 48000;
    const double commentary = static_cast<double>(CountAudioSamples(output, 1)) / 48000;
    EXPECT_NEAR(main, 6.0, 0.15);
    EXPECT_NEAR(commentary, main - 1.0, 0.05);
}

// The chosen second track comes from either decoder at its own rate and length; the graph reads
// no stream tags.
class ChosenTrackTest : public ::testing::TestWithParam<TDecoderMode> {};

TEST_P(ChosenTrackTest, TheSecondTrackComesWithItsOwnTiming) {
    TempDir dir;
    const QString output = dir.File("second.mkv");
    auto task =
        MakeTask(Fixture("tracks.mkv"), output, Tracks("matroska", "mkv", "aac"), GetParam());
    ASSERT_EQ(task->VideoInfo.audioCount, 2);
    EXPECT_EQ(task->VideoInfo.audioStreams[1].channels, 1);
    task->AudioStream = 1;
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    ExpectTracks(output, {kCommentary}, 0, 3,
                 GetParam() == BuiltInOnly ? KeepCase::Both : KeepCase::None);
}

INSTANTIATE_TEST_SUITE_P(Decoders, ChosenTrackTest, ::testing::Values(BuiltInOnly, DirectShowOnly),
                         [](const auto& info) {
                             return std::string(info.param == BuiltInOnly ? "BuiltIn"
                                                                          : "DirectShow");
                         });

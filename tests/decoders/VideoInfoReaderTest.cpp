/*
 * Reads fixtures through TVideoInfoReader by the built-in decoder, by the graph and by the modes
 * that choose between them, then checks the stream records, the ok flag and the decoder kind left
 * behind. A Read without arguments takes its mode from the global decoder mode map, which the test
 * class puts back to its defaults after each test so that no setting reaches the next one.
 */
#include <gtest/gtest.h>
#include <QFile>

#include "backends/DecoderModeMap.h"
#include "backends/VideoInfoReader.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// A copy of a fixture under another name, so the extension picks the mode.
QString CopyAs(const TempDir& dir, const QString& fixture, const QString& name) {
    const QString path = dir.File(name);
    // QFile::copy does not overwrite, so a name can be used only once in a test's directory.
    QFile::copy(Fixture(fixture), path);
    return path;
}

class VideoInfoReaderTest : public ::testing::Test {
  protected:
    void TearDown() override { GetDecoderModeMap() = TDecoderModeMap{}; }
    TempDir dir_;
};

}  // namespace

TEST_F(VideoInfoReaderTest, BuiltInReadCopiesEveryStream) {
    TVideoInfoReader r(Fixture("twoaudio.mkv"));
    ASSERT_TRUE(r.ReadBuiltIn());
    EXPECT_EQ(r.ok, 1);
    EXPECT_NEAR(r.duration, 3.0, 0.1);
    EXPECT_EQ(r.durationKnown, 1);
    EXPECT_EQ(r.pixelFormat, PixelFormatIYUV);
    ASSERT_EQ(r.videoCount, 1);
    EXPECT_STREQ(r.videoStreams[0].codec, "h264");
    EXPECT_EQ(r.videoStreams[0].width, 320);
    ASSERT_EQ(r.audioCount, 2);
    EXPECT_STREQ(r.audioStreams[0].codec, "mpeg4aac");
    // The second stream differs from the first in its format, so a reader that filled both records
    // from one stream would fail here.
    EXPECT_EQ(r.audioStreams[1].sample_rate, 22050);
    EXPECT_EQ(r.audioStreams[1].channels, 1);
}

TEST_F(VideoInfoReaderTest, DirectShowReadGivesOneStreamOfEachKind) {
    TVideoInfoReader r(Fixture("clip.mkv"));
    ASSERT_TRUE(r.ReadDirectShow());
    EXPECT_EQ(r.pixelFormat, PixelFormatIYUV);
    ASSERT_EQ(r.videoCount, 1);
    EXPECT_STREQ(r.videoStreams[0].codec, "");
    EXPECT_EQ(r.videoStreams[0].width, 320);
    EXPECT_EQ(r.videoStreams[0].aspect_den, 1);
    EXPECT_NEAR(r.videoStreams[0].frame_rate, 25, 0.01);
    ASSERT_EQ(r.audioCount, 1);
    EXPECT_EQ(r.audioStreams[0].sample_rate, 44100);
}

// The graph counts the sound streams and tells each one's own format.
TEST_F(VideoInfoReaderTest, DirectShowReadTellsEachSoundStream) {
    TVideoInfoReader r(Fixture("twoaudio.mkv"));
    ASSERT_TRUE(r.ReadDirectShow());
    ASSERT_EQ(r.audioCount, 2);
    EXPECT_EQ(r.audioStreams[0].channels, 2);
    EXPECT_EQ(r.audioStreams[1].sample_rate, 22050);
    EXPECT_EQ(r.audioStreams[1].channels, 1);
}

TEST_F(VideoInfoReaderTest, TheModeDecidesTheOrderAndTheFallBack) {
    // "snow" video is read by the built-in decoder only.
    const QString snow = CopyAs(dir_, "snow.mkv", "snow.mkv");
    const QString mkv = Fixture("clip.mkv");
    struct Case {
        QString path;
        int mode;
        bool ok;
        int kind;  // -1: untouched
    };
    // Kind 1 is the built-in decoder, as the snow rows show, and kind 0 the graph. Mode 1 asks the
    // graph first: the clip ends with kind 0, while snow falls back to kind 1. Mode 3 has no fall
    // back, so snow fails. Mode 9 is no known mode and fails even for a readable file.
    const Case cases[] = {
        {mkv, 0, true, 1},  {mkv, 1, true, 0},    {mkv, 2, true, 1},
        {mkv, 3, true, 0},  {snow, 0, true, 1},   {snow, 1, true, 1},
        {snow, 2, true, 1}, {snow, 3, false, -1}, {mkv, 9, false, -1},
    };
    for (const Case& c : cases) {
        TVideoInfoReader r(c.path);
        // A value that is neither kind, so a failed read can be seen to leave the field alone.
        r.decoderKind = static_cast<TDecoderKind>(-1);
        EXPECT_EQ(r.Read(true, static_cast<TDecoderMode>(c.mode)), c.ok)
            << c.path.toStdString() << " mode " << c.mode;
        EXPECT_EQ(static_cast<int>(r.decoderKind), c.kind)
            << c.path.toStdString() << " mode " << c.mode;
    }
}

TEST_F(VideoInfoReaderTest, TheMapGivesTheModeByLowerCasedExtension) {
    TDecoderModeMap& map = GetDecoderModeMap();
    map.SetItem({".mkv", "", DirectShowOnly});
    map.SetDefaultMode(BuiltInOnly);
    TVideoInfoReader upper(CopyAs(dir_, "snow.mkv", "SNOW.MKV"));
    EXPECT_FALSE(upper.Read());  // ".mkv": DirectShow only, which cannot read it

    TVideoInfoReader other(CopyAs(dir_, "snow.mkv", "snow.xyz"));
    EXPECT_TRUE(other.Read());  // not in the map: the default, built-in only
    EXPECT_EQ(other.decoderKind, TDecoderKind::BuiltIn);
    // The mode is looked up at each Read, not kept from construction: the same reader that has
    // just succeeded fails once the default changes.
    map.SetDefaultMode(DirectShowOnly);
    EXPECT_FALSE(other.Read());
}

TEST_F(VideoInfoReaderTest, SetDecoderKind) {
    const QString path = CopyAs(dir_, "clip.avi", "clip.avi");
    TVideoInfoReader r(path);
    ASSERT_TRUE(r.Read(true, BuiltInOnly));
    // With the file gone, only a call that does not open it can succeed, which tells a real second
    // read from none. The failed switch also clears ok, although the earlier read had set it.
    QFile::remove(path);
    EXPECT_TRUE(r.SetDecoderKind(TDecoderKind::BuiltIn));  // the current kind: no second read
    EXPECT_EQ(r.ok, 1);
    EXPECT_FALSE(r.SetDecoderKind(TDecoderKind::DirectShow));  // the file is gone now
    EXPECT_EQ(r.ok, 0);

    TVideoInfoReader s(Fixture("clip.mkv"));
    ASSERT_TRUE(s.Read(true, BuiltInOnly));
    EXPECT_TRUE(s.SetDecoderKind(TDecoderKind::DirectShow));
    EXPECT_EQ(s.decoderKind, TDecoderKind::DirectShow);
    EXPECT_EQ(s.audioCount, 1);
}

TEST_F(VideoInfoReaderTest, AFileNeitherReadsIsNotOk) {
    // One repeated byte under a video extension: the name picks no decoder here, since the mode is
    // given, and both decoders have to turn the content down.
    TVideoInfoReader r(dir_.Write("noise.avi", QByteArray(20000, '\x17')));
    EXPECT_FALSE(r.Read(true, BuiltInThenDirectShow));
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.videoCount, 0);
}

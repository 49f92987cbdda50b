/*
 * Encodes a short AVI for each case, decodes it through DirectShowDecoder with callbacks that
 * accept all they are given, and then reads the delivery report for the stream that came short and
 * for how the run ended. Where the decoder starts, the report is read only after the finish
 * callback has fired; where it refuses, the report is read straight away.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "backends/DirectShowDecoder.h"
#include "support/EventLoop.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

struct ReportCase {
    const char* name;
    QStringList codecs;  // ffmpeg's arguments for the streams of a one-second file
    // What StartDecode must return. Unreadable pictures alone leave nothing to deliver, so the
    // start is refused; with a sound stream beside them the run still starts and finishes, and
    // only the shortfall tells of the pictures.
    bool starts;
    int shortfall;
};

// Pictures of a codec no installed GStreamer decoder reads (Ut Video), with and without sound.
const ReportCase kCases[] = {
    {"Whole", {"-c:v", "mpeg4", "-c:a", "pcm_s16le"}, true, DSShortNone},
    {"PicturesNoneReads", {"-c:v", "utvideo", "-c:a", "pcm_s16le"}, true, DSShortPictures},
    {"OnlyPicturesNoneReads", {"-c:v", "utvideo", "-an"}, false, DSShortPictures},
};

class DirectShowReportTest : public ::testing::TestWithParam<ReportCase> {};

}  // namespace

TEST_P(DirectShowReportTest, TheEndTellsWhichStreamCameShort) {
    const ReportCase& c = GetParam();
    TempDir dir;
    const QString path = dir.File("source.avi");
    ASSERT_TRUE(
        RunFfmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-f",
                              "lavfi", "-i", "sine=sample_rate=44100:duration=1"} +
                  c.codecs + QStringList{"-y", path}));
    DirectShowDecoder decoder(path);
    std::atomic<int> finished{0};
    decoder.SetCallbacks([](const DecodedStreamInfo*) { return true; },
                         [](double, double, Picture*) { return true; },
                         [](double, double, uint8_t*, int) { return true; }, [&] { ++finished; });
    ASSERT_EQ(decoder.StartDecode(), c.starts);
    if (c.starts) {
        ASSERT_TRUE(PumpUntil([&] { return finished > 0; }));
    }
    const DSDeliveryReport& report = decoder.DeliveryReport();
    EXPECT_EQ(report.shortfall, c.shortfall);
    // Counts what the file holds, not what was decoded, so it is 1 even where no picture could be
    // read.
    EXPECT_EQ(report.file_video, 1);
    EXPECT_EQ(report.run_end, c.starts ? DSRunFinished : DSRunNone);
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectShowReportTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

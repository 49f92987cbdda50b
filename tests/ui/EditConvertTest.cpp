#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>

#include "UiTest.h"
#include "engine/ConvertTask.h"
#include "engine/TaskRun.h"
#include "support/FakeDesktop.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"
#include "ui/edit/EditTask.h"

using namespace reelcast;

namespace {

struct Luma {
    QByteArray plane;
    int width = 0, height = 0;
    int At(int x, int y) const { return static_cast<unsigned char>(plane[y * width + x]); }
};

Luma FrameAt(const QString& path, double t) {
    Luma l;
    l.plane = test::LumaFrame(path, t, &l.width, &l.height);
    return l;
}

// Mean difference between the output's columns [from, to) and the source's columns shifted by
// shift.
double Difference(const Luma& out, const Luma& src, int from, int to, int shift) {
    double sum = 0;
    int count = 0;
    for (int y = 8; y < out.height - 8; ++y)
        for (int x = from; x < to; ++x, ++count)
            sum += std::abs(out.At(x, y) - src.At(x + shift, y));
    return count ? sum / count : 1e9;
}

}  // namespace

// What the window stores is what the conversion makes: the crop, the bars of the zoom mode and
// the segments, read back from the files by ffprobe and ffmpeg.
TEST(EditConvertTest, OkThenConvertMakesCroppedLetterboxedSegments) {
    test::FakeDesktop desktop;
    test::ModalRecorder modals;
    test::TempDir dir;
    auto task = test::MakeTask(test::Fixture("long.avi"), dir.File("long.avi"),
                               test::MakeProfile("avi", "avi", 0,
                                                 {{"vcodec", "mpeg4"},
                                                  {"acodec", "libmp3lame"},
                                                  {"b", "3000"},
                                                  {"ab", "128"},
                                                  {"s", "320x240"}}));
    modals.Queue([](QDialog& dialog) {
        // The left 80 columns go; the square that is left sits between bars of 40.
        dialog.findChild<QSpinBox*>("edtCropLeft")->setValue(80);
        dialog.findChild<QComboBox*>("cbZoom")->setCurrentIndex(0);
        dialog.findChild<QSpinBox*>("edtSplitTime")->setValue(4);
        dialog.findChild<QComboBox*>("cbSplitMode")->setCurrentIndex(1);
        dialog.findChild<QPushButton*>("btnOK")->click();
        return dialog.result();
    });
    ASSERT_TRUE(EditTask(nullptr, *task));
    ASSERT_EQ(task->SplitInfo.Segments.size(), 3u);

    const test::TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    const double lengths[] = {4, 4, 2};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const test::ProbeResult probe =
            test::Probe(dir.File(QString("long_segment_%1.avi").arg(i + 1)));
        ASSERT_TRUE(probe.ok);
        ASSERT_NE(probe.First("video"), nullptr);
        EXPECT_EQ(probe.First("video")->width, 320);
        EXPECT_EQ(probe.First("video")->height, 240);
        EXPECT_NEAR(probe.duration, lengths[i], 0.2);
    }

    const Luma out = FrameAt(dir.File("long_segment_1.avi"), 1.0);
    const Luma src = FrameAt(test::Fixture("long.avi"), 1.0);
    ASSERT_EQ(out.width, 320);
    ASSERT_EQ(src.width, 320);
    // Bars of 40 at both sides.
    for (int y = 0; y < out.height; y += 16)
        for (int x : {0, 20, 36, 284, 300, 319})
            EXPECT_LE(out.At(x, y), 24) << x << "," << y;
    // Between them, the source from column 80 on, unscaled: output column x shows source column
    // x + 40. A crop taken from the other side, or none, shows other columns.
    const double matched = Difference(out, src, 44, 276, 40);
    EXPECT_LT(matched, 8);
    EXPECT_GT(Difference(out, src, 44, 276, 0), matched * 2);
    EXPECT_GT(Difference(out, src, 84, 276, -40), matched * 2);
}

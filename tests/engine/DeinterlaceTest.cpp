// Interlaced sources come out progressive, one picture for each of theirs, through either decoder
// and every kind of output; progressive ones come out untouched.
#include <gtest/gtest.h>

#include "TaskRun.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Close to lossless, so pictures can be compared one by one.
TProfile Avi() {
    return MakeProfile("avi", "avi", 0, {{"vcodec", "mpeg4"}, {"qscale", "2"}, {"an", "1"}});
}

// Codecs are given here as GUID strings and the third argument is 1, where Avi names its codecs
// and passes 0, so the same sources also go through a second kind of output.
TProfile Wmv() {
    return MakeProfile("asf", "wmv", 1,
                       {{"vcodec", "{32564D57-0000-0010-8000-00AA00389B71}"},
                        {"acodec", "{00000161-0000-0010-8000-00AA00389B71}"},
                        {"aformat", "2"},
                        {"b", "2000"},
                        {"s", "auto"},
                        {"r", "0"},
                        {"abufwin", "0"},
                        {"quality", "0"},
                        {"secskeyframe", "2"}});
}

// Anything but BuiltInOnly is named DirectShow, which holds for the two modes the suite is run
// with.
std::string DecoderName(TDecoderMode mode) {
    return mode == BuiltInOnly ? "BuiltIn" : "DirectShow";
}

}  // namespace

class DeinterlaceTest : public ::testing::TestWithParam<TDecoderMode> {};

TEST_P(DeinterlaceTest, InterlacedSourcesComeOutProgressiveUnlessTurnedOff) {
    struct Case {
        const char* source;
        // A function pointer, so that comparing it with Wmv can also pick the file extension and
        // the label.
        TProfile (*profile)();
        TDeinterlace choice;
        // Whether combs should survive into the output; true just for the rows that turn
        // deinterlacing off.
        bool combed;
    };
    const Case cases[] = {
        {"interlaced.mpg", Avi, TDeinterlace::Auto, false},
        {"interlaced.mpg", Avi, TDeinterlace::On, false},
        {"interlaced.mpg", Avi, TDeinterlace::Off, true},
        {"interlaced-bff.mpg", Avi, TDeinterlace::Auto, false},
        {"combed.avi", Avi, TDeinterlace::Auto, false},  // flagged by nothing but its combs
        {"combed.avi", Avi, TDeinterlace::Off, true},
        {"interlaced.mpg", Wmv, TDeinterlace::Auto, false},
        {"interlaced.mpg", Wmv, TDeinterlace::Off, true},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.source) + " " +
                                 std::to_string(static_cast<int>(c.choice)) + " " +
                                 (c.profile == Wmv ? "wmv" : "avi");
        // A fresh folder for each case: outputs never replace a file, so in a shared one the
        // second out.avi would get a numbered name and the checks would read the first case's file
        // again.
        TempDir dir;
        const QString out = dir.File(c.profile == Wmv ? "out.wmv" : "out.avi");
        auto task = MakeTask(Fixture(c.source), out, c.profile(), GetParam());
        task->Deinterlace = c.choice;
        TaskRun run(*task);
        ASSERT_EQ(run.result, TConvertResult::Finished) << what;
        // Equal counts rule out a picture for each field, which would double them.
        EXPECT_EQ(CountVideoFrames(out), CountVideoFrames(Fixture(c.source))) << what;
        for (const double t : {0.5, 1.2}) {
            const double combing = Combing(out, t);
            // The bounds of 15 and 3 lie far apart, so a half-removed comb fails either way.
            if (c.combed)
                EXPECT_GT(combing, 15) << what << " at " << t;
            else
                EXPECT_LT(combing, 3) << what << " at " << t;
            // A negative figure would pass the upper bound of 3 unnoticed, so it is ruled out
            // separately.
            EXPECT_GE(combing, 0) << what;
        }
    }
}

// On weaves a source that says nothing of fields; Auto leaves progressive sources as they are,
// to the picture.
TEST_P(DeinterlaceTest, ProgressiveSourcesAreUntouchedUnlessTurnedOn) {
    for (const char* source : {"moving.avi", "part.vob"}) {
        TempDir dir;
        // Indexed like choices: 0 is Auto, 1 is Off and 2 is On.
        QStringList hashes[3];
        const TDeinterlace choices[] = {TDeinterlace::Auto, TDeinterlace::Off, TDeinterlace::On};
        for (int i = 0; i < 3; ++i) {
            const QString out = dir.File(QString("out%1.avi").arg(i));
            auto task = MakeTask(Fixture(source), out, Avi(), GetParam());
            task->Deinterlace = choices[i];
            TaskRun run(*task);
            ASSERT_EQ(run.result, TConvertResult::Finished) << source;
            hashes[i] = PictureHashes(out);
            // Holds for On as well: weaving changes the pictures but must keep them close to the
            // source.
            EXPECT_GT(Ssim(out, 1.0, Fixture(source), 1.0), 0.9) << source << " " << i;
        }
        // Two empty lists would be equal and make the next comparison prove nothing.
        ASSERT_FALSE(hashes[0].isEmpty()) << source;
        // Off is the reference for untouched. This relies on the encoder giving the same pictures
        // for the same input.
        EXPECT_EQ(hashes[0], hashes[1]) << source;
        // Shows that the setting reaches the output and that the hashes do notice a change.
        EXPECT_NE(hashes[2], hashes[1]) << source;
    }
}

INSTANTIATE_TEST_SUITE_P(Decoders, DeinterlaceTest, ::testing::Values(BuiltInOnly, DirectShowOnly),
                         [](const auto& info) { return DecoderName(info.param); });

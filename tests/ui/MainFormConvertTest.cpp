#include <gtest/gtest.h>

#include <QAction>
#include <QToolButton>

#include "MainFormSupport.h"
#include "engine/ConvertTask.h"
#include "ui/formatbar/CatalogMenuForm.h"
#include "ui/formatbar/FormatFrame.h"

using namespace reelcast;
using namespace reelcast::test;

// The whole road through the main window: three files of different containers added, a
// catalogue entry picked in the format bar, Convert Now!, and three outputs that ffprobe reads
// as the entry says.
TEST_F(MainFormFixture, ConvertsThreeAddedFilesWithACatalogueEntry) {
    Show();
    AddFiles({Source("clip.avi", "first.avi"), Source("clip.mkv", "second.mkv"),
              Source("clip.mp4", "third.mp4")});
    ASSERT_EQ(GetTaskManager().Count(), 3);

    // "AVI" of "General Video" has one profile: a click picks it for the selected tasks.
    auto* avi = form_->FormatFrame()->findChild<QToolButton*>("btnFormat0_2");
    ASSERT_NE(avi, nullptr);
    avi->click();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetTaskManager().Task(i)->GetProfile().FileName.section('/', -1),
                  "AVI_MPEG4_MP3.xml");

    bool finished = false;
    modals_.Queue([&](QDialog& dialog) {
        dialog.show();
        finished = PumpUntil([&] { return !dialog.isVisible(); }, 300000);
        return dialog.result();
    });
    ASSERT_TRUE(form_->Actions().actConvertNow->isEnabled());
    form_->Actions().actConvertNow->trigger();
    ASSERT_TRUE(finished);
    EXPECT_EQ(modals_.shown, (QStringList{"TAnalysisVideoInfoForm", "TProcessingForm"}));

    for (const char* name : {"first.avi", "second.avi", "third.avi"}) {
        SCOPED_TRACE(name);
        const ProbeResult probe = Probe(Output() + name);
        ASSERT_TRUE(probe.ok);
        EXPECT_EQ(probe.format, "avi");
        EXPECT_NEAR(probe.duration, 3.0, 0.25);
        ASSERT_NE(probe.First("video"), nullptr);
        EXPECT_EQ(probe.First("video")->codec, "mpeg4");
        EXPECT_EQ(probe.First("video")->width, 320);
        EXPECT_EQ(probe.First("video")->height, 240);
        ASSERT_NE(probe.First("audio"), nullptr);
        EXPECT_EQ(probe.First("audio")->codec, "mp3");
    }
    // Every task ran, and the list says so.
    EXPECT_EQ(GetTaskManager().CheckedCount(), 0);
    EXPECT_EQ(form_->StatusText(), "Total 3 task(s), 0 Checked, Ready to Encoding...");
    EXPECT_FALSE(form_->Actions().actConvertNow->isEnabled());
}

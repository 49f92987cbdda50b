/*
 * Checks the time text and the file path built for a snapshot, with hours past 99 and negative
 * times included.
 */
#include <gtest/gtest.h>

#include "ui/settingsframe/SnapshotName.h"

using namespace reelcast;

// Parts of a second are cut off, not rounded: 5999 hundredths are 59.99 s and give 59.
TEST(SnapshotNameTest, TimeTextIsHoursMinutesSecondsOfHundredths) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {366150, "_01_01_01"},  // 1 h 1 min 1.5 s
        {0, "_00_00_00"},
        {5999, "_00_00_59"},
        {36000000, "_100_00_00"},
        {-5, "_00_00_00"},
    };
    for (const auto& [hundredths, text] : cases)
        EXPECT_EQ(SnapshotTimeText(hundredths), text) << hundredths;
}

TEST(SnapshotNameTest, PathTakesOnlyTheOutputsName) {
    // Only the last extension goes, so .part stays in the name.
    EXPECT_EQ(SnapshotPath("/shots/", "/videos/out/My clip.part.mp4", 366150,
                           TSnapshotFormat::Jpeg),
              "/shots/My clip.part_01_01_01.jpg");
    EXPECT_EQ(SnapshotPath("/shots/", "../../etc/x.wmv", 100, TSnapshotFormat::Bitmap),
              "/shots/x_00_00_01.bmp");
    EXPECT_EQ(SnapshotPath("/shots/", "", 0, TSnapshotFormat::Jpeg),
              "/shots/Snapshot_00_00_00.jpg");
}

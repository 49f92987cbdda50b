#include <gtest/gtest.h>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QStorageInfo>
#include <algorithm>
#include <thread>

#include "core/ShellHelpers.h"
#include "ui/application/QtDesktop.h"

using namespace reelcast;

class QtDesktopTest : public ::testing::Test {
  protected:
    QtDesktopTest() { SetDesktop(&desktop_); }
    ~QtDesktopTest() override { SetDesktop(nullptr); }
    QtDesktop desktop_;
};

TEST_F(QtDesktopTest, NestedBusyCursorsEndAtTheFirstInnerEnd) {
    {
        MyCursor outer;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            MyCursor inner(CursorKind::AppStarting);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Closing an output happens on decoder threads too; only the main thread owns the cursor.
TEST_F(QtDesktopTest, BusyCursorOffTheMainThreadLeavesTheCursorAlone) {
    std::thread([] { MyCursor busy; }).join();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The transfer window looks for the PSP among these; the volume holding the temporary folder is
// mounted on any machine that runs the tests.
TEST_F(QtDesktopTest, MountedVolumesIncludeTheOneHoldingTheTemporaryFolder) {
    const QString root = QStorageInfo(QDir::tempPath()).rootPath();
    ASSERT_FALSE(root.isEmpty());
    const std::vector<MountedVolume> volumes = desktop_.MountedVolumes();
    EXPECT_TRUE(std::any_of(volumes.begin(), volumes.end(),
                            [&](const MountedVolume& v) { return v.rootPath == root; }));
}

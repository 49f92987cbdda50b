// The window and reelcast-cli make their tasks alike: the same output names from the same files
// and profile, and the same words for a segment or a split they both refuse.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "UiTest.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "engine/ConvertTask.h"
#include "engine/TaskFactory.h"
#include "support/CliRun.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/Media.h"
#include "support/TempDir.h"
#include "ui/edit/AdvanceForm.h"
#include "ui/edit/SplitItemFrame.h"
#include "ui/tasklist/NewTasks.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

const QString kProfileFile = QStringLiteral(REELCAST_SOURCE_DIR "/data/profiles/AVI_MPEG4_MP3.xml");

class WindowCliAgreementTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ProductInfo() = TProductInfo{};
        ProductInfo().ConfigFile = "Reelcast.ini";
        SetProgramFolder(program_.Path());
        ASSERT_TRUE(profile_.LoadFromFile(kProfileFile));
    }
    void TearDown() override {
        SetProgramFolder({});
        ProductInfo() = TProductInfo{};
    }
    // The analysis window runs until it closes itself.
    void ExpectAnalysis() {
        modals_.Queue([](QDialog& dialog) {
            dialog.show();
            EXPECT_TRUE(PumpUntil([&] { return !dialog.isVisible(); }));
            return dialog.result();
        });
    }
    // What reelcast-cli says about file after its name, when it refuses what it is asked.
    QString CliRefusal(const QStringList& asked, const QString& file) {
        const CliRun run =
            RunCli(QStringList{"-o", out_.Path(), "--quiet"} + asked << file, home_.Path());
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        const QString prefix = "reelcast-cli: " + file + ": ";
        EXPECT_TRUE(run.err.startsWith(prefix)) << run.err.toStdString();
        return run.err.mid(prefix.size()).trimmed();
    }
    // The edit window over the file's task, read as reelcast-cli reads it.
    TAdvanceForm& Edit(const QString& file) {
        TReadSource read = ReadSource(file, TUsingDecodingMode::Automatic);
        EXPECT_TRUE(read.Task);
        task_ = std::move(read.Task);
        task_->ApplyProfile(profile_);
        form_ = std::make_unique<TAdvanceForm>();
        form_->Load(task_.get());
        return *form_;
    }

    TempDir program_, home_, out_;
    FakeDesktop desktop_;
    ModalRecorder modals_;
    TProfile profile_;
    std::unique_ptr<TVideoConvertTask> task_;
    std::unique_ptr<TAdvanceForm> form_;
};

}  // namespace

TEST_F(WindowCliAgreementTest, TheSameFilesGiveTheSameOutputs) {
    const QStringList files = {Fixture("clip.avi"), Fixture("small.mp4")};
    const CliRun plain =
        RunCli(QStringList{"-o", out_.Path(), "--quiet", "-p", kProfileFile} + files, home_.Path());
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    const CliRun merged =
        RunCli(QStringList{"-o", out_.Path(), "--quiet", "--merge", "-p", kProfileFile} + files,
               home_.Path());
    ASSERT_EQ(merged.exitCode, 0) << merged.err.toStdString();
    QStringList written = QDir(out_.Path()).entryList(QDir::Files, QDir::Name);

    TNewTaskSettings settings;
    settings.Profile = &profile_;
    settings.OutputFolder = out_.Path();
    ExpectAnalysis();
    const auto tasks = MakeConvertTasks(nullptr, files, settings);
    ExpectAnalysis();
    const auto merge = MakeMergeTask(nullptr, files, settings);
    ASSERT_EQ(tasks.size(), 2u);
    ASSERT_NE(merge, nullptr);
    QStringList named = {tasks[0]->OutputFile, tasks[1]->OutputFile, merge->OutputFile};
    for (QString& name : named) {
        EXPECT_TRUE(name.startsWith(out_.Path()));
        name = QFileInfo(name).fileName();
    }
    named.sort();
    EXPECT_EQ(written, named);
    EXPECT_TRUE(written.contains("clip(MergedVideo).avi"));
}

TEST_F(WindowCliAgreementTest, ASegmentPastTheEndIsRefusedInTheSameWords) {
    const QString file = Fixture("clip.avi");
    const QString words = CliRefusal({"--segment", "100-200"}, file);
    EXPECT_TRUE(words.contains("starts past the end")) << words.toStdString();

    TAdvanceForm& form = Edit(file);
    form.findChild<QPushButton*>("btnAddSegment")->click();
    ASSERT_EQ(form.Frames().size(), 1u);
    auto* in = form.Frames()[0]->findChild<QLineEdit*>("edtInPoint");
    in->setText("0:1:40");
    emit in->editingFinished();
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text,
              "Invalid In Point: " + words + ". Previous value resumed.");
}

TEST_F(WindowCliAgreementTest, ASplitGivingTooManyPiecesIsRefusedInTheSameWords) {
    const QString file = Fixture("sparse.mkv");
    const QString words = CliRefusal({"--split-time", "1"}, file);
    EXPECT_TRUE(words.contains("more than 1000 pieces")) << words.toStdString();

    TAdvanceForm& form = Edit(file);
    form.findChild<QSpinBox*>("edtSplitTime")->setValue(1);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text,
              "Invalid Split Time: " + words + ". Previous value resumed.");
}

// A new user's first minutes on a new account: nothing but the file they add exists, the output
// folder is the program's own default, and every way of adding a file, every way of choosing a
// folder and every failure is walked as the user walks it, through the real window.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <functional>

#include "MainFormSupport.h"
#include "engine/ConvertTask.h"
#include "ui/dialogs/LoadFailedListForm.h"
#include "ui/processing/BatchSummaryForm.h"
#include "ui/tasklist/TaskListModel.h"
#include "ui/tasklist/TaskRowTexts.h"
#include "ui/tasklist/TasksListView.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

enum class TAddPath { CommandLine, AddFiles, Drop };

class NewUserTest : public MainFormFixture {
  protected:
    NewUserTest() { defaultOutputFolder_ = true; }
    void TearDown() override {
        if (!mounted_.isEmpty())
            ::umount2(mounted_.toUtf8().constData(), MNT_DETACH);
        MainFormFixture::TearDown();
    }

    // Where a new account's outputs go.
    QString Videos() const { return home_.File("Documents/My Videos/"); }
    TTaskListModel& Model() const { return *form_->TaskModel(); }
    QString Cell(int row, TTaskColumn column, int role = Qt::DisplayRole) const {
        return Model().data(Model().index(row, static_cast<int>(column)), role).toString();
    }

    // Opens the window with file added the way given, as the user would.
    void OpenWith(TAddPath how, const QString& file) {
        switch (how) {
            case TAddPath::CommandLine:
                ExpectAnalysis();
                Show({file});
                break;
            case TAddPath::AddFiles:
                Show();
                AddFiles({file});
                break;
            case TAddPath::Drop: {
                Show();
                ExpectAnalysis();
                QMimeData data;
                data.setUrls({QUrl::fromLocalFile(file)});
                QWidget* target = form_->TasksList()->viewport();
                QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
                QCoreApplication::sendEvent(target, &enter);
                ASSERT_TRUE(enter.isAccepted());
                QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
                QCoreApplication::sendEvent(target, &drop);
                break;
            }
        }
        ASSERT_TRUE(PumpUntil([] { return GetTaskManager().Count() == 1; }));
    }

    // Types a folder into the output box and confirms it with Enter.
    void TypeOutputFolder(const QString& text) {
        auto* edit = form_->findChild<QLineEdit*>("edtOutputPath");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Convert Now!, waiting until the processing window has closed itself; whileRunning is
    // called at each turn of the event loop meanwhile. A summary of failures is read and closed.
    void ConvertNow(const std::function<void()>& whileRunning = {}) {
        modals_.Queue([this](QDialog& dialog) {
            if (auto* summary = dynamic_cast<TBatchSummaryForm*>(&dialog)) {
                summaryCounts_ = summary->CountsText();
                summaryLines_ = summary->FailedLines();
            }
            return PressEscape(dialog);
        });
        ASSERT_TRUE(form_->Actions().actConvertNow->isEnabled());
        ASSERT_TRUE(ConvertNowAndWait(whileRunning));
    }

    QString summaryCounts_;
    QStringList summaryLines_;
    QString mounted_;
};

class FirstConversionTest : public NewUserTest, public ::testing::WithParamInterface<TAddPath> {};

}  // namespace

// The default output folder does not exist on a new account: the first conversion makes it, the
// output is the source's pictures and sound, the row says so and the folder opens.
TEST_P(FirstConversionTest, MakesTheFolderAndTheFile) {
    const QString source = Source("clip.avi", "holiday.avi");
    OpenWith(GetParam(), source);
    EXPECT_EQ(GetSettings().OutputFolder, Videos());
    EXPECT_FALSE(QFileInfo::exists(home_.File("Documents")));
    EXPECT_EQ(Cell(0, TTaskColumn::DestFile, Qt::ToolTipRole), Videos() + "holiday.mp4");

    ConvertNow();
    const QString output = Videos() + "holiday.mp4";
    const ProbeResult probe = Probe(output);
    ASSERT_TRUE(probe.ok) << output.toStdString();
    EXPECT_NEAR(probe.duration, 3.0, 0.25);
    ASSERT_NE(probe.First("video"), nullptr);
    EXPECT_EQ(probe.First("video")->codec, "h264");
    ASSERT_NE(probe.First("audio"), nullptr);
    EXPECT_EQ(probe.First("audio")->codec, "aac");
    EXPECT_GT(Ssim(source, 1.5, output, 1.5), 0.9);
    EXPECT_NEAR(CountAudioSamples(output) / 44100.0, 3.0, 0.1);

    EXPECT_FALSE(modals_.shown.contains("TBatchSummaryForm"));
    EXPECT_EQ(Cell(0, TTaskColumn::Status), "Converted");
    EXPECT_EQ(Cell(0, TTaskColumn::Status, Qt::ToolTipRole), "Converted\n" + output);
    EXPECT_FALSE(GetTaskManager().Task(0)->Checked);
    EXPECT_EQ(form_->StatusText(), "Total 1 task(s), 0 Checked, Ready to Encoding...");
    EXPECT_EQ(desktop_.shellOpened, QStringList{Videos()});
    // The next run of the same task would not replace what was made.
    EXPECT_EQ(Cell(0, TTaskColumn::DestFile), "holiday_1.mp4");
}

INSTANTIATE_TEST_SUITE_P(AddedBy, FirstConversionTest,
                         ::testing::Values(TAddPath::CommandLine, TAddPath::AddFiles,
                                           TAddPath::Drop),
                         [](const auto& info) {
                             switch (info.param) {
                                 case TAddPath::CommandLine:
                                     return "TheCommandLine";
                                 case TAddPath::AddFiles:
                                     return "AddFiles";
                                 case TAddPath::Drop:
                                     return "ADrop";
                             }
                             return "";
                         });

// A folder typed into the box is where the output lands; the default folder is never made.
TEST_F(NewUserTest, AFolderTypedIntoTheBoxIsWhereTheOutputLands) {
    OpenWith(TAddPath::AddFiles, Source("clip.mkv", "party.mkv"));
    TypeOutputFolder("~/Videos/Converted");
    EXPECT_EQ(Cell(0, TTaskColumn::DestFile, Qt::ToolTipRole),
              home_.File("Videos/Converted/party.mp4"));
    ConvertNow();
    const ProbeResult probe = Probe(home_.File("Videos/Converted/party.mp4"));
    ASSERT_TRUE(probe.ok);
    EXPECT_NEAR(probe.duration, 3.0, 0.25);
    EXPECT_FALSE(QFileInfo::exists(home_.File("Documents")));
    EXPECT_EQ(desktop_.shellOpened, QStringList{home_.File("Videos/Converted/")});
}

// While a batch runs, the list's count of checked tasks follows the tasks as they convert.
TEST_F(NewUserTest, TheCheckedCountStaysTrueDuringABatch) {
    Show();
    AddFiles({Source("clip.avi", "one.avi"), Source("clip.mp4", "two.mp4")});
    QStringList seen;
    ConvertNow([&] {
        if (seen.isEmpty() || seen.back() != form_->StatusText())
            seen << form_->StatusText();
    });
    EXPECT_EQ(seen.first(), "Total 2 task(s), 2 Checked, Ready to Encoding...");
    EXPECT_TRUE(seen.contains("Total 2 task(s), 1 Checked, Ready to Encoding..."));
    EXPECT_EQ(form_->StatusText(), "Total 2 task(s), 0 Checked, Ready to Encoding...");
}

// A file that cannot be read is listed with why, and nothing else is added.
TEST_F(NewUserTest, TheLoadFailedListSaysWhy) {
    Show();
    const QString empty = work_.Write("empty.avi", QByteArray());
    const QString garbage = work_.Write("garbage.mkv", QByteArray(4096, '\x5a'));
    QStringList reasons;
    desktop_.openAnswers.push_back({empty, garbage, work_.File("gone.mp4")});
    ExpectAnalysis();
    modals_.Queue([&](QDialog& dialog) {
        reasons = static_cast<TLoadFailedListForm&>(dialog).Reasons();
        return PressEscape(dialog);
    });
    form_->Actions().actAddFiles->trigger();
    EXPECT_EQ(GetTaskManager().Count(), 0);
    EXPECT_EQ(reasons,
              (QStringList{"the file is empty", "neither decoder can read it as video or sound",
                           "the source file is missing"}));
}

// ---- failures the window must put into words ----

struct FailureCase {
    const char* name;
    // Prepares the fault once the task is listed; returns the reason expected, or empty to skip.
    std::function<QString(NewUserTest&)> fault;
};

class FailureTest : public NewUserTest, public ::testing::WithParamInterface<FailureCase> {
  public:
    QString SourcePath() const { return work_.File("holiday.avi"); }
    QString Work(const QString& name) const { return work_.File(name); }
    void TypeFolder(const QString& folder) { TypeOutputFolder(folder); }
    void Mounted(const QString& folder) { mounted_ = folder; }
};

// The row says why in words the command line uses, the task keeps its check mark, the end of the
// batch lists it, and no folder opens as if all went well.
TEST_P(FailureTest, TheRowAndTheEndOfTheBatchSayWhy) {
    OpenWith(TAddPath::AddFiles, Source("long.avi", "holiday.avi"));
    const QString reason = GetParam().fault(*this);
    if (reason.isEmpty())
        GTEST_SKIP() << "this fault cannot be made here";
    ConvertNow();
    EXPECT_EQ(Cell(0, TTaskColumn::Status), "Failed: " + reason);
    EXPECT_TRUE(GetTaskManager().Task(0)->Checked);
    EXPECT_EQ(form_->StatusText(), "Total 1 task(s), 1 Checked, Ready to Encoding...");
    EXPECT_EQ(modals_.shown.last(), "TBatchSummaryForm");
    EXPECT_EQ(summaryCounts_, "0 converted, 1 failed");
    EXPECT_EQ(summaryLines_, QStringList{"holiday.avi: " + reason});
    EXPECT_TRUE(desktop_.shellOpened.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailureTest,
    ::testing::Values(FailureCase{"SourceDeletedAfterItWasAdded",
                                  [](NewUserTest& t) {
                                      auto& f = static_cast<FailureTest&>(t);
                                      EXPECT_TRUE(QFile::remove(f.SourcePath()));
                                      return QString("the source file is missing");
                                  }},
                      FailureCase{"OutputFolderCannotBeMade",
                                  [](NewUserTest& t) {
                                      // Chosen while it could be made; a file took its parent's
                                      // place since.
                                      auto& f = static_cast<FailureTest&>(t);
                                      f.TypeFolder(f.Work("later/out"));
                                      QFile file(f.Work("later"));
                                      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                                      return "cannot create the folder " + f.Work("later/out/") +
                                             ": not a directory";
                                  }},
                      FailureCase{"DiskFull",
                                  [](NewUserTest& t) {
                                      auto& f = static_cast<FailureTest&>(t);
                                      const QString folder = f.Work("tiny");
                                      QDir().mkpath(folder);
                                      if (::geteuid() != 0 ||
                                          ::mount("tmpfs", folder.toUtf8().constData(), "tmpfs", 0,
                                                  "size=64k") != 0)
                                          return QString();
                                      f.Mounted(folder);
                                      f.TypeFolder(folder);
                                      return QString("no space left on the device");
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

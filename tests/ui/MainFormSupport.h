#pragma once

// The main window on a program folder of its own: the shipped catalogue, profiles and decoder
// table, with the settings file in a temporary folder; the desktop and every modal dialog
// answered without blocking. The account is a new one (an empty HOME), and the output folder is
// not made beforehand: the program must make what it writes into.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <memory>

#include "UiTest.h"
#include "backends/DecoderModeMap.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "engine/TaskManager.h"
#include "profiles/ProfileDeploy.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/FreshHome.h"
#include "support/Media.h"
#include "support/TempDir.h"
#include "ui/mainwindow/MainActions.h"
#include "ui/mainwindow/MainForm.h"
#include "ui/processing/ProcessingForm.h"

namespace reelcast::test {

class MainFormFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString shipped = QStringLiteral(REELCAST_PROGRAM_DIR) + u'/';
        ProductInfo() = TProductInfo{};
        SetProgramFolder(shipped);
        ASSERT_TRUE(ProductInfo().LoadProductInfo(ProductInfoFilePath(), true));
        ASSERT_TRUE(GetDecoderModeMap().Load(shipped + QStringLiteral("DecoderMode.cfg")));
        ASSERT_TRUE(GetProfileDeploy().LoadFromFile(shipped + ProductInfo().ProfilePath +
                                                    QStringLiteral("RCDeploy.xpf")));
        // The settings file is written beside the program: a folder of the test's own.
        CopyFolder(shipped + ProductInfo().ProfilePath, program_.File(ProductInfo().ProfilePath));
        const QString images = ProductInfo().SkinPath + QStringLiteral("Images/");
        CopyFolder(shipped + images, program_.File(images));
        SetProgramFolder(program_.Path());
        if (!defaultOutputFolder_)
            GetSettings().OutputFolder = Output();
    }
    void TearDown() override {
        form_.reset();
        GetTaskManager().Clear();
        EXPECT_TRUE(SaveAndFreeSettings());
        GetProfileDeploy() = TProfileDeploy{};
        SetProgramFolder({});
        ProductInfo() = TProductInfo{};
    }

    // The window, shown; files become tasks once it shows.
    TMainForm& Show(const QStringList& files = {}) {
        form_ = std::make_unique<TMainForm>(files);
        form_->show();
        return *form_;
    }
    QString Output() const { return work_.File("out/"); }
    // A copy of a fixture under its own name.
    QString Source(const QString& fixture, const QString& name) const {
        const QString path = work_.File(name);
        EXPECT_TRUE(QFile::copy(Fixture(fixture), path));
        return path;
    }
    QString ProfilePath(const char* file) const {
        return GetProgramFolder() + ProductInfo().ProfilePath + QString::fromLatin1(file);
    }
    // The analysis window runs until it closes itself; a load-failed list is closed.
    void ExpectAnalysis() {
        modals_.Queue([](QDialog& dialog) {
            dialog.show();
            EXPECT_TRUE(PumpUntil([&] { return !dialog.isVisible(); }));
            return dialog.result();
        });
    }
    // Convert Now!, the way a user starts a batch, and the wait until it is over and its window
    // has gone; whileRunning is called at each turn of the event loop meanwhile. False when no
    // batch began or it did not end in time.
    bool ConvertNowAndWait(const std::function<void()>& whileRunning = {}) {
        form_->Actions().actConvertNow->trigger();
        if (!form_->Batch())
            return false;
        const bool ended = PumpUntil(
            [&] {
                if (whileRunning)
                    whileRunning();
                return !form_->Batch() || !form_->Batch()->isVisible();
            },
            300000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ended && !form_->Batch();
    }
    // Add Files with these files chosen in the open dialog.
    void AddFiles(const QStringList& files) {
        desktop_.openAnswers.push_back(files);
        ExpectAnalysis();
        form_->Actions().actAddFiles->trigger();
    }

    static void CopyFolder(const QString& from, const QString& to) {
        QDirIterator it(from, QDir::Files);
        ASSERT_TRUE(QDir().mkpath(to));
        while (it.hasNext()) {
            it.next();
            ASSERT_TRUE(QFile::copy(it.filePath(), to + it.fileName()));
        }
    }

    // Set by fixtures that keep the settings' own default output folder.
    bool defaultOutputFolder_ = false;
    FreshHome home_;
    TempDir program_;
    TempDir work_;
    FakeDesktop desktop_;
    ModalRecorder modals_;
    std::unique_ptr<TMainForm> form_;
};

}  // namespace reelcast::test

/*
 * Drives the update wizard as a user would and checks what it shows, what it asks and what happens
 * to the program folder. The fixture builds an old program, takes a snapshot of it and shows a
 * main window; a test then puts a control file and a package on the fixture's server. A queued
 * lambda plays the user inside the modal wizard, while message boxes take their answers from the
 * fake desktop, so both must be queued before the check starts. RunCheck returns after the wizard
 * has closed, and the folder is compared with the snapshot, except in the restart test, which
 * expects the new files.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include "UiTest.h"
#include "UpdateFixture.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/ScrambleKey.h"
#include "core/Settings.h"
#include "support/EventLoop.h"
#include "support/FreshHome.h"
#include "ui/application/StartUp.h"
#include "ui/update/UpdatePresenter.h"
#include "ui/update/UpdateWizardForm.h"
#include "update/UpdateCheck.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

const QString kRestartQuestion =
    QStringLiteral("Do you want shutting down application to update executable files?");
const QString kCancelQuestion = QStringLiteral("Are you sure you want to cancel updating?");
const QString kOffer =
    QStringLiteral("New version of Reelcast is available!\nWould you like to update now?");

// Looks a control up by object name and type at any depth below the window. EXPECT_NE records a
// miss under that name but does not end the test, so null can come back to the caller.
template <typename T>
T* Find(QWidget& window, const char* name) {
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// A missing label gives an empty string on top of the failure Find records, so the comparison in
// the caller fails instead of dereferencing null.
QString LabelText(QWidget& window, const char* name) {
    const QLabel* label = Find<QLabel>(window, name);
    return label ? label->text() : QString();
}

// A package whose program notes the settings it finds, then that it was started.
QByteArray PackageThatReadsTheSettings(const QByteArray& version, int paddingBytes = 0) {
    // The script writes started.txt last. Whoever waits for that file can therefore rely on
    // seen.ini being there already. For version 3.6.0 the marker holds "3.6.0" and a newline.
    const QByteArray program =
        "#!/bin/sh\nd=\"$(dirname \"$0\")\"\ncp \"$d/Reelcast.ini\" \"$d/seen.ini\"\n"
        "printf '%s\\n' '" +
        version + "' > \"$d/started.txt\"\n";
    std::vector<ArchiveEntry> entries{{kProgramName, program, {}, true},
                                      {QStringLiteral("lib/libcodec.so"), "new library"}};
    if (paddingBytes > 0) {
        // Random bytes do not compress, so the package keeps its size.
        QByteArray padding(paddingBytes, Qt::Uninitialized);
        // fillRange counts 32-bit words, not bytes: 262144 bytes of padding are 65536 words. A
        // size that is not a multiple of four would leave its last bytes unset.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(padding.data()),
                                              padding.size() / 4);
        entries.push_back({QStringLiteral("lib/padding.bin"), padding});
    }
    return MakeTarGz(entries);
}

// Fixture for the tests that need an installed program. ModalRecorder answers dialogs for as long
// as the fixture object lives, so a wizard without a queued answer is closed with Escape.
class UpdateWizardTest : public UpdateFixture {
  protected:
    void SetUp() override {
        // The product information is shared by the whole process. It is reset here and again in
        // TearDown, so that what the restart test loads cannot reach another test.
        ProductInfo() = TProductInfo{};
        MakeOldProgram();
        // Must follow MakeOldProgram, because this snapshot is the state that
        // ExpectOldProgramIntact compares with.
        before_ = Snapshot(ProgramFolder());
        mainWindow_.show();
    }
    void TearDown() override {
        // A check that outlasted the wait in RunCheck may still be running, so it is stopped
        // before the global state it could use is reset.
        StopUpdateCheck();
        SetProgramFolder({});
        ProductInfo() = TProductInfo{};
    }

    // A manual check through the program's entry point, with the wizard over the main window;
    // returns once its result was shown.
    void RunCheck(const TUpdateSettings& settings) {
        // The presenter has to exist before the check starts and stay until it ends, hence a local
        // that spans the wait below.
        TUpdatePresenter presenter(mainWindow_);
        StartUpdateCheck(settings, false);
        // On a timeout ASSERT_TRUE leaves only this helper; the calling test carries on and
        // reports its own failures as well.
        ASSERT_TRUE(PumpUntil([] { return !IsUpdateCheckRunning(); }, 60000));
    }
    void RunCheck() { RunCheck(Settings()); }

    // Compares names and contents with the snapshot, and also expects no staging folder or other
    // leftover next to the program folder.
    void ExpectOldProgramIntact() const {
        EXPECT_EQ(Snapshot(ProgramFolder()), before_);
        EXPECT_EQ(LeftBesideProgram(), QStringList());
    }
    QStringList MessageTexts() const {
        QStringList texts;
        for (const FakeDesktop::Message& m : desktop_.messages)
            texts.append(m.text);
        return texts;
    }

    QMainWindow mainWindow_;
    ModalRecorder modals_;
    QMap<QString, QByteArray> before_;
};

}  // namespace

TEST_F(UpdateWizardTest, NewerVersionIsOfferedWithItsTextsAndRemindMeLaterChangesNothing) {
    Publish(QStringLiteral("3.6.0"), MakeNewPackage(QStringLiteral("3.6.0")));
    // The lambda runs while RunCheck is pumping events and the wizard is on screen, which is why
    // the isVisible checks in it mean something.
    modals_.Queue([](QDialog& wizard) {
        EXPECT_EQ(wizard.windowTitle(), "Reelcast Update Wizard");
        EXPECT_EQ(LabelText(wizard, "lblInfo"), kOffer);
        EXPECT_EQ(LabelText(wizard, "lblCurrentVersionValue"), "3.5.0(Build: 20261216)");
        EXPECT_EQ(LabelText(wizard, "lblLastestVersionValue"), "3.6.0(Build: 20270101)");
        EXPECT_EQ(LabelText(wizard, "lblCurrentVersion"), "Current Version:");
        EXPECT_EQ(LabelText(wizard, "lblLastestVersion"), "Lastest Version:");
        auto* memo = Find<QPlainTextEdit>(wizard, "memWhatNew");
        EXPECT_EQ(memo->toPlainText(), "Faster starts.\nSmaller files.");
        EXPECT_TRUE(memo->isReadOnly());
        auto* update = Find<QPushButton>(wizard, "btnUpdate");
        EXPECT_EQ(update->text(), "Update Now");
        EXPECT_TRUE(update->isDefault());
        EXPECT_EQ(Find<QPushButton>(wizard, "btnLater")->text(), "Remind Me Later");
        EXPECT_FALSE(Find<QProgressBar>(wizard, "TotalGauge")->isVisible());
        EXPECT_FALSE(Find<QLabel>(wizard, "lblProgressText")->isVisible());
        EXPECT_EQ(UnnamedControls(&wizard), QStringList());
        Find<QPushButton>(wizard, "btnLater")->click();
        return wizard.result();
    });
    RunCheck();
    EXPECT_EQ(modals_.shown, QStringList{"TUpdateWizardForm"});
    EXPECT_TRUE(desktop_.messages.empty());
    // Showing the offer must not fetch the package; the download waits for Update Now.
    EXPECT_EQ(server_.Requests("/pkg/reelcast.tar.gz"), 0);
    EXPECT_TRUE(mainWindow_.isVisible());
    ExpectOldProgramIntact();
}

TEST_F(UpdateWizardTest, OnlyAHigherVersionOpensTheWizard) {
    // The installed version is 3.5.0, so the same number is not an offer. 3.6 is not offered
    // either, although its numbers are higher: a version of two parts does not count as newer.
    const struct {
        const char* published;
        bool offered;
    } cases[] = {{"3.5.0", false}, {"4.0.0", true}, {"3.6", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.published);
        // The recorders live as long as the test, so each round has to start with empty lists for
        // the counts below to hold.
        modals_.shown.clear();
        desktop_.messages.clear();
        // Any bytes will do as the package, since Escape closes the wizard before a download
        // begins.
        Publish(QString::fromLatin1(c.published), "package");
        RunCheck();  // Escape answers the wizard
        EXPECT_EQ(modals_.shown.size(), c.offered ? 1 : 0);
        EXPECT_EQ(MessageTexts(),
                  c.offered ? QStringList()
                            : QStringList{"The current one you are using is the latest version."});
    }
}

TEST_F(UpdateWizardTest, UpdateNowShowsProgressAndRefusingTheRestartKeepsTheProgram) {
    const QByteArray package = MakeNewPackage(QStringLiteral("3.6.0"));
    Publish(QStringLiteral("3.6.0"), package);
    int highest = 0;
    QString sizeText;
    modals_.Queue([&](QDialog& wizard) {
        auto* update = Find<QPushButton>(wizard, "btnUpdate");
        auto* gauge = Find<QProgressBar>(wizard, "TotalGauge");
        // Connected before the click, so that no value is missed. Polling the gauge could skip the
        // final 100, because the wizard closes itself soon after.
        QObject::connect(gauge, &QProgressBar::valueChanged,
                         [&](int value) { highest = std::max(highest, value); });
        update->click();
        // The same button now cancels. The tests below rely on this when they click it a second
        // time.
        EXPECT_EQ(update->text(), "Cancel");
        EXPECT_FALSE(Find<QPushButton>(wizard, "btnLater")->isVisible());
        EXPECT_TRUE(gauge->isVisible());
        EXPECT_TRUE(Find<QLabel>(wizard, "lblSize")->isVisible());
        EXPECT_EQ(LabelText(wizard, "lblProgressText"), "Current File Progress:");
        // Downloaded, checked and unpacked; the restart question (answered No) closes it.
        EXPECT_TRUE(PumpUntil([&] { return !wizard.isVisible(); }, 30000));
        // Read while the wizard is still at hand; the text is compared after RunCheck, when the
        // dialog may be gone.
        sizeText = LabelText(wizard, "lblSize");
        return wizard.result();
    });
    RunCheck();
    EXPECT_EQ(highest, 100);
    // Both places take the same number, so a package of 1000 bytes must end as "1000/1000".
    EXPECT_EQ(sizeText, QStringLiteral("%1/%1").arg(package.size()));
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text, kRestartQuestion);
    EXPECT_EQ(desktop_.messages[0].caption, "Reelcast");
    EXPECT_EQ(desktop_.messages[0].flags, mb::YesNo | mb::IconQuestion);
    EXPECT_TRUE(mainWindow_.isVisible());
    ExpectOldProgramIntact();
    EXPECT_TRUE(Log().contains("Restart refused"));
}

TEST_F(UpdateWizardTest, CancelDuringASlowDownloadAsksFirst) {
    // About a second to download, in small pieces.
    const QByteArray package = PackageThatReadsTheSettings("3.6.0", 256 * 1024);
    // The control file and the package are set separately, unlike with Publish, so that the
    // package can be sent slowly while the control still describes it.
    server_.Set("/update.ini", HttpResponse::Ok(SignedControl(QStringLiteral("3.6.0"), package)));
    // 256 KiB in pieces of 8 KiB make about 32 pieces, and at 30 ms each that is roughly 0.96
    // seconds: long enough to cancel in the middle.
    server_.Set("/pkg/reelcast.tar.gz", HttpResponse::Slow(package, 8 * 1024, 30));
    const struct {
        const char* name;
        int answer;
        bool byEscape;
    } cases[] = {{"yes, by the button", mb::IdYes, false}, {"no, by Escape", mb::IdNo, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop_.messages.clear();
        bool closedWithStagingGone = false;
        modals_.Queue([&](QDialog& wizard) {
            auto* update = Find<QPushButton>(wizard, "btnUpdate");
            auto* gauge = Find<QProgressBar>(wizard, "TotalGauge");
            update->click();
            // Waits for the first progress, so that the cancel falls into a running download and
            // not before it.
            EXPECT_TRUE(PumpUntil([&] { return gauge->value() > 0; }, 20000));
            // The question is asked and answered within the click or key press below, so its
            // answer has to be queued first.
            desktop_.answers.push_back(c.answer);
            if (c.byEscape)
                PressEscape(wizard);
            else
                update->click();
            EXPECT_EQ(MessageTexts(), QStringList{kCancelQuestion});
            // The dialog waits for the worker's end before it closes.
            EXPECT_TRUE(wizard.isVisible());
            // After Yes the button is disabled while the worker winds down; after No it stays
            // usable, as the download goes on.
            EXPECT_EQ(update->isEnabled(), c.answer != mb::IdYes);
            EXPECT_TRUE(PumpUntil([&] { return !wizard.isVisible(); }, 30000));
            // Taken at the moment the dialog closes, to show that the staging folder is removed
            // before that and not some time later.
            closedWithStagingGone = LeftBesideProgram().isEmpty();
            return wizard.result();
        });
        RunCheck();
        EXPECT_TRUE(closedWithStagingGone);
        // No goes on to the restart question (answered No here too).
        EXPECT_EQ(MessageTexts(), c.answer == mb::IdYes
                                      ? QStringList{kCancelQuestion}
                                      : (QStringList{kCancelQuestion, kRestartQuestion}));
        EXPECT_EQ(desktop_.messages[0].flags, mb::YesNo | mb::IconQuestion);
        ExpectOldProgramIntact();
    }
    EXPECT_TRUE(Log().contains("Update cancelled"));
}

TEST_F(UpdateWizardTest, CancelConfirmedAfterTheDownloadEndedStillChangesNothing) {
    // The user reads the question while the update finishes behind it, then says Yes.
    class SlowToAnswer : public FakeDesktop {
      public:
        int MessageBox(const QString& text, const QString& caption, unsigned flags) override {
            // open_ is still true if a second box comes up while the first waits for its answer.
            // That would be the restart question on top of the cancel question.
            nested = nested || open_;
            open_ = true;
            if (text == kCancelQuestion && wizard) {
                // The worker is found by its object name below the wizard. If there is none, the
                // wait runs into its timeout and the test fails.
                const auto* worker = wizard->findChild<QThread*>("UpdateWorker");
                EXPECT_TRUE(PumpUntil([&] { return worker && worker->isFinished(); }, 30000));
                // isFinished can turn true before the thread's finished signal has been handled in
                // this thread, and PumpUntil stops as soon as it does. One more pass delivers the
                // signal while the question is still open.
                QCoreApplication::processEvents();  // its end reaches the dialog
            }
            // The base class records the message and hands out the queued answer, so only the
            // timing differs from the usual desktop.
            const int answer = FakeDesktop::MessageBox(text, caption, flags);
            open_ = false;
            return answer;
        }
        QDialog* wizard = nullptr;
        bool nested = false;

      private:
        bool open_ = false;
    } desktop;
    desktop.answers.push_back(mb::IdYes);
    Publish(QStringLiteral("3.6.0"), MakeNewPackage(QStringLiteral("3.6.0")));
    modals_.Queue([&](QDialog& wizard) {
        // Set before the clicks: while it is null, MessageBox answers at once and the race is not
        // played out.
        desktop.wizard = &wizard;
        auto* update = Find<QPushButton>(wizard, "btnUpdate");
        update->click();
        // No events are pumped between the two clicks, so the dialog cannot have heard of the
        // worker's end when this one asks to cancel.
        update->click();
        EXPECT_TRUE(PumpUntil([&] { return !wizard.isVisible(); }, 30000));
        return wizard.result();
    });
    RunCheck();
    EXPECT_FALSE(desktop.nested);
    // One message means that the late Yes also suppressed the restart question, although the
    // update was ready by then.
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, kCancelQuestion);
    ExpectOldProgramIntact();
}

TEST_F(UpdateWizardTest, AFailedUpdateIsReportedAndTheProgramKept) {
    const QByteArray package = MakeNewPackage(QStringLiteral("3.6.0"));
    QByteArray tampered = package;
    // XOR with a nonzero value always changes the byte, for example 0x1F becomes 0x4A. The length
    // stays the same, so the size cannot give the change away and the checksum has to.
    tampered[tampered.size() / 2] = static_cast<char>(tampered[tampered.size() / 2] ^ 0x55);
    // Signed for the intact package, so the control file itself is accepted and the failure comes
    // from the download.
    server_.Set("/update.ini", HttpResponse::Ok(SignedControl(QStringLiteral("3.6.0"), package)));
    server_.Set("/pkg/reelcast.tar.gz", HttpResponse::Ok(tampered));
    modals_.Queue([](QDialog& wizard) {
        Find<QPushButton>(wizard, "btnUpdate")->click();
        EXPECT_TRUE(PumpUntil([&] { return !wizard.isVisible(); }, 30000));
        return wizard.result();
    });
    RunCheck();
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_TRUE(desktop_.messages[0].text.startsWith("Could not update.\n"));
    EXPECT_TRUE(desktop_.messages[0].text.contains("checksum"))
        << desktop_.messages[0].text.toStdString();
    EXPECT_EQ(desktop_.messages[0].flags, mb::IconWarning);
    EXPECT_TRUE(mainWindow_.isVisible());
    ExpectOldProgramIntact();
}

TEST_F(UpdateWizardTest, ReadOnlyInstallationOffersTheDownloadPageInstead) {
    const struct {
        const char* page;
        bool opened;
    } cases[] = {{"https://www.reelcast.org/download/", true}, {"file:///etc/passwd", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        desktop_.shellOpened.clear();
        TUpdateOffer offer = OfferFor(SignedControl(QStringLiteral("3.6.0"), "package"));
        offer.ProgramFolderWritable = false;
        offer.DownloadPage = QString::fromLatin1(c.page);
        // Built directly from an offer and shown without a modal loop, so neither the update check
        // nor ModalRecorder takes part.
        TUpdateWizardForm wizard(&mainWindow_, offer);
        wizard.show();
        EXPECT_EQ(LabelText(wizard, "lblInfo"),
                  "New version of Reelcast is available!\nThis installation cannot update "
                  "itself; would you like to open the download page?");
        auto* update = Find<QPushButton>(wizard, "btnUpdate");
        EXPECT_EQ(update->text(), "Open Download Page");
        // Only the https page enables the button. With the file address it is disabled, so the
        // click below does nothing, no page is opened and the wizard stays.
        EXPECT_EQ(update->isEnabled(), c.opened);
        EXPECT_EQ(UnnamedControls(&wizard), QStringList());
        update->click();
        EXPECT_EQ(desktop_.shellOpened,
                  c.opened ? QStringList{QString::fromLatin1(c.page)} : QStringList());
        EXPECT_EQ(wizard.isVisible(), !c.opened);
    }
    EXPECT_EQ(server_.Requests("/pkg/reelcast.tar.gz"), 0);
    ExpectOldProgramIntact();
}

TEST_F(UpdateWizardTest, RestartInstallsAndStartsTheNewVersionOnceTheProgramHasClosed) {
    // The program runs from the program folder, with its product information and catalogue.
    SetProgramFolder(ProgramFolder());
    // XORs each byte with the key, and the same step undoes it. The folder path already ends in a
    // separator, so names are simply appended. A failed ASSERT_TRUE leaves only the lambda.
    const auto writeScrambled = [this](const QString& name, QByteArray text) {
        for (char& b : text)
            b = static_cast<char>(static_cast<unsigned char>(b) ^ kScrambleKey);
        QDir().mkpath(QFileInfo(ProgramFolder() + name).path());
        QFile file(ProgramFolder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // Names the settings file that the new program's script copies to seen.ini; the check on
    // Shutdown=1 depends on the two names matching.
    writeScrambled("profiles/RCVersion.xpf", "[Environment]\nConfigFile=Reelcast.ini\n");
    writeScrambled("profiles/RCDeploy.xpf", "<ProfileDeploy><Category/></ProfileDeploy>");
    // The start-up sequence shows a main window of its own. By default Qt quits when the last
    // visible window closes, so this one must not stay open.
    mainWindow_.hide();

    const QByteArray package = PackageThatReadsTheSettings("3.6.0");
    server_.Set("/update.ini", HttpResponse::Ok(SignedControl(QStringLiteral("3.6.0"), package)));
    server_.Set("/pkg/reelcast.tar.gz", HttpResponse::Ok(package));
    desktop_.answers.push_back(mb::IdYes);
    modals_.Queue([&](QDialog& wizard) {
        Find<QPushButton>(wizard, "btnUpdate")->click();
        EXPECT_TRUE(PumpUntil([&] { return !wizard.isVisible(); }, 30000));
        return wizard.result();
    });
    // The program keeps its task list in the account's data folder: a new account's.
    const test::FreshHome home;
    // Set only by the 60-second timer below, which closes the window if the update did not, so
    // that a hang becomes a failure.
    bool closedByTheTest = false;
    StartUpHooks hooks;
    // The check starts from the hook because RunStartUpSequence runs the event loop itself;
    // RunCheck is not used here.
    hooks.mainWindowShown = [&](QMainWindow& w) {
        GetSettings().Shutdown = true;  // changed in this session, saved at its end
        StartUpdateCheck(Settings(), false);
        QTimer::singleShot(60000, &w, [&] {
            closedByTheTest = true;
            w.close();
        });
    };
    // Whether the new program was started while this one was still ending its main loop.
    bool startedTooEarly = true;
    QObject closing;
    // The flag starts as true, so the test also fails if aboutToQuit never comes. The closing
    // object ties the connection to this test, and the lambda cannot run once its locals are gone.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &closing,
                     [&] { startedTooEarly = Log().contains("Started"); });
    EXPECT_EQ(RunStartUpSequence(*qApp, hooks), 0);
    EXPECT_FALSE(closedByTheTest);
    EXPECT_FALSE(startedTooEarly);
    EXPECT_EQ(MessageTexts(), QStringList{kRestartQuestion});

    const QString started = ProgramFolder() + QStringLiteral("started.txt");
    // The new program is a separate process that may still be running when the sequence returns,
    // so its marker file is polled for.
    ASSERT_TRUE(PumpUntil([&] { return TempDir::Read(started) == "3.6.0\n"; }, 20000));
    // The new program read the settings this one saved on its way out.
    EXPECT_TRUE(TempDir::Read(ProgramFolder() + QStringLiteral("seen.ini")).contains("Shutdown=1"));
    const QMap<QString, QByteArray> after = Snapshot(ProgramFolder());
    EXPECT_EQ(after.value(QStringLiteral("lib/libcodec.so")), "new library");
    // A file that the package does not contain survives the update, while the library it does
    // contain is replaced.
    EXPECT_EQ(after.value(QStringLiteral("profiles/old.xml")), "old profile");
    EXPECT_EQ(LeftBesideProgram(), QStringList());
    EXPECT_TRUE(Log().contains("installed"));
}

TEST(UpdateWizardTexts, ProgressIsAPercentageOfSixtyFourBitSizes) {
    // The shift is done in 64 bits, so that 3 and 4 GiB do not overflow an int. The cases also fix
    // the limits: a size of zero or less gives 0, a negative position gives 0, and 300 of 200 is
    // held at 100 instead of 150.
    constexpr qint64 GiB = qint64(1) << 30;
    const struct {
        qint64 position, size;
        int percent;
    } cases[] = {{0, 0, 0},
                 {5, -1, 0},
                 {50, 200, 25},
                 {300, 200, 100},
                 {-1, 200, 0},
                 {3 * GiB, 4 * GiB, 75},
                 {4 * GiB, 4 * GiB, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(ProgressPercent(c.position, c.size), c.percent) << c.position << "/" << c.size;
    EXPECT_EQ(VersionWithBuild("3.6.0", "20270101"), "3.6.0(Build: 20270101)");
}

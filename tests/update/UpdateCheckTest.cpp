#include <gtest/gtest.h>

#include <QFileInfo>
#include <optional>

#include "UpdateFixture.h"
#include "core/Installation.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "support/EventLoop.h"
#include "support/FreshHome.h"
#include "update/UpdateCheck.h"
#include "update/UpdateLog.h"
#include "update/Updater.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Compared as a whole with the message shown, so any change of wording in the program has to be
// made here too.
const QString kLatest = QStringLiteral("The current one you are using is the latest version.");

// The presenter is set for the whole program and its function holds a pointer to this fixture, so
// it must be removed before the fixture goes away.
class UpdateCheckTest : public UpdateFixture {
  protected:
    void SetUp() override {
        SetUpdateOfferPresenter([this](const TUpdateOffer& offer) { offers_.push_back(offer); });
    }
    void TearDown() override {
        // The check is stopped before the presenter is cleared, so a late result can't arrive in
        // between.
        StopUpdateCheck();
        SetUpdateOfferPresenter({});
    }

    // Runs one check through the program's entry point and waits until its result was shown.
    void RunCheck(bool quiet, const TUpdateSettings& settings) {
        // The check goes on after this call returns, so events are pumped until it has ended. The
        // 30 seconds outlast the 20-second total limit in Settings(), which lets a check that
        // reaches its own limit still finish within the wait.
        StartUpdateCheck(settings, quiet);
        ASSERT_TRUE(PumpUntil([] { return !IsUpdateCheckRunning(); }, 30000));
    }
    void RunCheck(bool quiet) { RunCheck(quiet, Settings()); }

    // Offers add up over all the checks of one test and are not cleared between them.
    std::vector<TUpdateOffer> offers_;
};

}  // namespace

TEST_F(UpdateCheckTest, NewerSignedReleaseIsOfferedWithItsWhatsNew) {
    // The settings say that 3.5.0 is running, so 3.6.0 counts as newer.
    Publish(QStringLiteral("3.6.0"), "package");
    RunCheck(true);
    ASSERT_EQ(offers_.size(), 1u);
    const TUpdateOffer& offer = offers_[0];
    EXPECT_EQ(offer.Control.Version, "3.6.0");
    EXPECT_EQ(offer.Control.Build, "20270101");
    // The control file holds a backslash and an n between the sentences; reading it turns them
    // into a real line break.
    EXPECT_EQ(offer.WhatsNew, "Faster starts.\nSmaller files.");
    EXPECT_EQ(offer.DownloadPage, "https://www.reelcast.org/download/");
    EXPECT_TRUE(offer.ProgramFolderWritable);
    EXPECT_TRUE(desktop_.messages.empty());
    // Checking fetches nothing but the control file.
    EXPECT_EQ(server_.Requests("/pkg/reelcast.tar.gz"), 0);
    EXPECT_TRUE(Log().contains("Version 3.6.0 is available"));
}

TEST_F(UpdateCheckTest, WhatsNewAtItsOwnAddressIsFetched) {
    server_.Set("/news.txt", HttpResponse::Ok("Line one\nLine two\n"));
    // Built by hand because Publish takes no extra lines. The inline WhatsNew text is still in the
    // file, so the result shows that the fetched text takes its place.
    server_.Set("/update.ini", HttpResponse::Ok(SignedControl(
                                   QStringLiteral("4.0.0"), "package",
                                   "WhatsNewURL=" + server_.Url("/news.txt").toEncoded() + "\n")));
    RunCheck(false);
    ASSERT_EQ(offers_.size(), 1u);
    EXPECT_EQ(offers_[0].WhatsNew, "Line one\nLine two\n");
}

TEST_F(UpdateCheckTest, RedirectWithinTheRulesIsFollowed) {
    Publish(QStringLiteral("3.6.0"), "package");
    server_.Set("/latest", HttpResponse::Redirect(server_.Url("/update.ini").toEncoded()));
    TUpdateSettings s = Settings();
    s.ControlFileUrl = server_.Url("/latest");
    RunCheck(false, s);
    ASSERT_EQ(offers_.size(), 1u);
    // One request for the final address shows that the redirect was followed, and only once.
    EXPECT_EQ(server_.Requests("/update.ini"), 1);
}

TEST_F(UpdateCheckTest, SameOrOlderVersionIsReportedOnlyWhenAskedFor) {
    // The two-part 3.6 is expected to bring the same message as the equal and the older version,
    // whereas 3.6.0 is offered in the tests above.
    for (const char* published : {"3.5.0", "3.4.9", "3.6"}) {
        SCOPED_TRACE(published);
        // Cleared for each version because exactly one message is expected below.
        desktop_.messages.clear();
        Publish(QString::fromLatin1(published), "package");
        RunCheck(true);
        EXPECT_TRUE(desktop_.messages.empty());
        RunCheck(false);
        ASSERT_EQ(desktop_.messages.size(), 1u);
        EXPECT_EQ(desktop_.messages[0].text, kLatest);
        EXPECT_EQ(desktop_.messages[0].caption, ProductInfo().ApplicationName);
        EXPECT_EQ(desktop_.messages[0].flags, mb::IconInformation);
    }
    EXPECT_TRUE(offers_.empty());
}

TEST_F(UpdateCheckTest, UntrustedOrUnreachableInformationOffersNothing) {
    TUpdateSettings unreachable = Settings();
    unreachable.ControlFileUrl =
        QUrl(QStringLiteral("http://127.0.0.1:%1/update.ini").arg(UnusedLoopbackPort()));
    TUpdateSettings notHttps = Settings();
    notHttps.ControlFileUrl = QUrl(QStringLiteral("http://www.reelcast.org/update.ini"));
    TUpdateSettings otherKey = Settings();
    // The published file is correctly signed, only with a different key from the one the settings
    // ask for.
    otherKey.PublicKey = OtherKeys().PublicKey;
    TUpdateSettings noKey = Settings();
    noKey.PublicKey.clear();
    TUpdateSettings noAddress = Settings();
    noAddress.ControlFileUrl.clear();
    TUpdateSettings missing = Settings();
    missing.ControlFileUrl = server_.Url("/nothing-here.ini");
    // A redirect has to pass the address rules as well: this one leads to plain http on another
    // host. Plain http to this machine gets past those rules, as the unreachable case fails later,
    // at the connection.
    server_.Set("/elsewhere", HttpResponse::Redirect("http://www.reelcast.org/update.ini"));
    TUpdateSettings redirected = Settings();
    redirected.ControlFileUrl = server_.Url("/elsewhere");

    // A newer version is published, so a check that wrongly accepted the other key or the missing
    // key would produce an offer.
    Publish(QStringLiteral("3.6.0"), "package");
    // The reason is a part of the expected message, so each case must fail for its own cause and
    // not just fail somehow.
    const struct {
        const char* name;
        TUpdateSettings settings;
        const char* reason;
    } cases[] = {
        {"unreachable", unreachable, "could not be reached"},
        {"not https", notHttps, "not a secure"},
        {"other key", otherKey, "not signed"},
        {"no key", noKey, "no key"},
        {"no address", noAddress, "No address"},
        {"missing", missing, "404"},
        {"redirected to http", redirected, "not allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop_.messages.clear();
        RunCheck(true, c.settings);
        EXPECT_TRUE(desktop_.messages.empty());
        RunCheck(false, c.settings);
        ASSERT_EQ(desktop_.messages.size(), 1u);
        EXPECT_TRUE(desktop_.messages[0].text.startsWith("Could not check for updates."));
        EXPECT_TRUE(desktop_.messages[0].text.contains(QLatin1String(c.reason)))
            << desktop_.messages[0].text.toStdString();
    }
    EXPECT_TRUE(offers_.empty());
}

TEST_F(UpdateCheckTest, TamperedControlFileIsRefused) {
    QByteArray text = SignedControl(QStringLiteral("3.6.0"), "package");
    // Changed after signing and to the same length, so the signature alone gives the change away.
    text.replace("Version=3.6.0", "Version=3.7.0");
    server_.Set("/update.ini", HttpResponse::Ok(text));
    RunCheck(false);
    EXPECT_TRUE(offers_.empty());
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_TRUE(desktop_.messages[0].text.contains("not signed"));
}

TEST_F(UpdateCheckTest, ServerThatNeverAnswersTimesOut) {
    server_.Set("/update.ini", HttpResponse::Hang());
    TUpdateSettings s = Settings();
    // Shortened from 10 seconds to 0.3, so this limit is reached long before the total limit or
    // the wait in RunCheck.
    s.InactivityMs = 300;
    RunCheck(false, s);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_TRUE(desktop_.messages[0].text.contains("did not answer in time"));
}

TEST_F(UpdateCheckTest, NewCheckReplacesARunningOne) {
    server_.Set("/slow.ini", HttpResponse::Hang());
    TUpdateSettings slow = Settings();
    slow.ControlFileUrl = server_.Url("/slow.ini");
    // Started directly because RunCheck would wait for it to end. The next line waits until the
    // server has the request, so the first check is truly under way when the second begins.
    StartUpdateCheck(slow, false);
    ASSERT_TRUE(PumpUntil([this] { return server_.Requests("/slow.ini") == 1; }, 10000));
    Publish(QStringLiteral("3.6.0"), "package");
    RunCheck(false);
    // The first check was stopped without a word; only the second one's offer arrives.
    EXPECT_TRUE(desktop_.messages.empty());
    EXPECT_EQ(offers_.size(), 1u);
}

// The package manager brings a package installation's updates: neither a manual nor an automatic
// check, nor an update asked for all the same, reaches the server or writes the log.
TEST_F(UpdateCheckTest, APackageInstallationChecksNothingAndSaysWhereUpdatesComeFrom) {
    Publish(QStringLiteral("3.6.0"), "package");
    TUpdateSettings packaged = Settings();
    packaged.FromPackageManager = true;
    for (const bool quiet : {true, false}) {
        SCOPED_TRACE(quiet ? "automatic" : "manual");
        desktop_.messages.clear();
        StartUpdateCheck(packaged, quiet);
        EXPECT_FALSE(IsUpdateCheckRunning());
        ASSERT_EQ(desktop_.messages.size(), quiet ? 0u : 1u);
        if (!quiet) {
            EXPECT_EQ(desktop_.messages[0].text, PackageManagerUpdatesText());
            EXPECT_TRUE(desktop_.messages[0].text.contains("package manager"));
            EXPECT_EQ(desktop_.messages[0].flags, mb::IconInformation);
        }
    }
    const TCheckResult checked = CheckForUpdate(packaged);
    EXPECT_EQ(checked.Outcome, TCheckOutcome::Failed);
    EXPECT_EQ(checked.Error, PackageManagerUpdatesText());
    TUpdateOffer offer = OfferFor(SignedControl(QStringLiteral("3.6.0"), "package"));
    offer.Settings.FromPackageManager = true;
    const TPrepareResult prepared = PrepareUpdate(offer);
    EXPECT_EQ(prepared.Status, TPrepareStatus::Failed);
    EXPECT_EQ(prepared.Error, PackageManagerUpdatesText());

    EXPECT_EQ(server_.Connections(), 0);
    EXPECT_TRUE(offers_.empty());
    EXPECT_FALSE(QFileInfo::exists(root_.File(QStringLiteral("WUPDATE.LOG"))));
    EXPECT_TRUE(LeftBesideProgram().isEmpty());
    // The same program outside a package checks.
    RunCheck(true);
    EXPECT_EQ(offers_.size(), 1u);
    EXPECT_EQ(server_.Requests("/update.ini"), 1);
}

// The running program knows a package installation by its folder: the installation marker turns
// the updater and its log off; a folder without one (a build tree, an unpacked package) keeps
// both.
TEST(UpdateSettingsTest, TheInstallationMarkerTurnsTheUpdaterAndItsLogOff) {
    const FreshHome home;
    TempDir dir;
    SetProgramFolder(dir.Path());
    const QString oldConfig = ProductInfo().ConfigFile;
    ProductInfo().ConfigFile = QStringLiteral("Reelcast.ini");
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "installed" : "build tree");
        if (marked)
            dir.Write(kInstallationMarker, "");
        const TUpdateSettings s = TUpdateSettings::FromProductInfo();
        EXPECT_EQ(s.FromPackageManager, marked);
        EXPECT_EQ(UpdatesComeFromPackageManager(), marked);
        EXPECT_EQ(s.LogPath, marked ? QString() : dir.File(QStringLiteral("WUPDATE.LOG")));
        EXPECT_EQ(UpdateLogPath(), s.LogPath);
    }
    ProductInfo().ConfigFile = oldConfig;
    SetProgramFolder({});
}

TEST(UpdateLogTest, LogLivesBesideTheSettingsFile) {
    TempDir dir;
    // The program folder and the product details are shared by the whole process, so both are set
    // back at the end. The bare ini name counts as lying in the program folder, and the log is
    // expected there.
    SetProgramFolder(dir.Path());
    const QString oldConfig = ProductInfo().ConfigFile;
    ProductInfo().ConfigFile = QStringLiteral("Reelcast.ini");
    EXPECT_EQ(UpdateLogPath(), dir.File(QStringLiteral("WUPDATE.LOG")));
    // A line break inside the text must become a space, so that one entry stays one line:
    // "first\nline" ends up as "first line". Two calls therefore leave exactly two lines, the
    // second added after the first.
    WriteUpdateLog(UpdateLogPath(), QStringLiteral("first\nline"));
    WriteUpdateLog(UpdateLogPath(), QStringLiteral("second"));
    const QList<QByteArray> lines = TempDir::Read(UpdateLogPath()).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" first line"));
    EXPECT_TRUE(lines[1].endsWith(" second"));
    ProductInfo().ConfigFile = oldConfig;
    SetProgramFolder({});
}

TEST(ShippedProductInfoTest, CarriesAnUpdateKey) {
    TProductInfo info;
    ASSERT_TRUE(
        info.LoadProductInfo(QStringLiteral(REELCAST_PROGRAM_DIR "/profiles/RCVersion.xpf"), true));
    // Decoding stops at any bad character, where the default would skip it, so a mistyped key is
    // caught here.
    const auto key = QByteArray::fromBase64Encoding(info.UpdatePublicKey.toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(key);
    EXPECT_EQ(key.decoded.size(), kEd25519PublicKeySize);
}

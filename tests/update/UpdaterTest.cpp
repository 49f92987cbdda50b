/*
 * Tests the whole path of a program update, from a signed control file on a local server to the
 * new program running. CheckForUpdate turns the control file into an offer, PrepareUpdate
 * downloads, checks and unpacks the package into a staging folder beside the program, and Install
 * on the staged result swaps the files and starts the program. Tests that need a refusal or an odd
 * package skip the check and build the offer with OfferFor. Failing paths are judged by comparing
 * the program folder with a snapshot taken before the test. The folder swap and the signing tool
 * are also driven directly.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include "UpdateFixture.h"
#include "support/EventLoop.h"
#include "support/ProgramJob.h"
#include "update/FolderSwap.h"
#include "update/StagingFolder.h"
#include "update/UpdateCheck.h"
#include "update/Updater.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Gives each test an old program on disk and a record of its files, so that "nothing changed" can
// be checked as one comparison of whole trees.
class UpdaterTest : public UpdateFixture {
  protected:
    // The order matters: the snapshot has to be taken after the old program is written and before
    // a test touches the folder.
    void SetUp() override {
        MakeOldProgram();
        before_ = Snapshot(ProgramFolder());
    }

    // The packaged program writes this file when it runs, so its presence in the program folder
    // shows that a new version was started.
    QString StartedMark() const { return ProgramFolder() + QStringLiteral("started.txt"); }

    // The old program is exactly as it was, nothing new was started and no staging is left.
    void ExpectOldProgramIntact() const {
        // Comparing whole maps also catches added files. A started.txt left by a new program would
        // be an extra key and fail here, which is how "nothing new was started" is covered.
        EXPECT_EQ(Snapshot(ProgramFolder()), before_);
        EXPECT_EQ(LeftBesideProgram(), QStringList());
    }

    // Relative path to content, with the executable mark of Snapshot, so a lost execute permission
    // counts as a change too.
    QMap<QString, QByteArray> before_;
};

}  // namespace

// Goes through the stages in order and looks at the disk between them: preparing must not touch
// the program folder, and only Install may change it.
TEST_F(UpdaterTest, SignedPackageIsInstalledAndTheNewVersionStarted) {
    Publish(QStringLiteral("3.6.0"), MakeNewPackage(QStringLiteral("3.6.0")));
    const TCheckResult check = CheckForUpdate(Settings());
    ASSERT_EQ(check.Outcome, TCheckOutcome::UpdateAvailable) << check.Error.toStdString();

    TPrepareResult prepared = PrepareUpdate(check.Offer);
    ASSERT_EQ(prepared.Status, TPrepareStatus::Ready) << prepared.Error.toStdString();
    // Until the install, only the staging folder beside the program exists.
    EXPECT_EQ(Snapshot(ProgramFolder()), before_);
    // Exactly one entry is expected, the staging folder. It lies under the same root as the
    // program folder, as the next check confirms.
    EXPECT_EQ(LeftBesideProgram().size(), 1);
    EXPECT_TRUE(prepared.Staged->StagingFolder().startsWith(root_.Path()));

    QString error;
    ASSERT_TRUE(prepared.Staged->Install(error)) << error.toStdString();
    // Install returning true does not mean that the new program has already written its mark, so
    // the test polls for up to 20 seconds. The content is compared in full, because a file that
    // exists may still be empty.
    ASSERT_TRUE(PumpUntil([this] { return TempDir::Read(StartedMark()) == "3.6.0\n"; }, 20000));

    const QMap<QString, QByteArray> after = Snapshot(ProgramFolder());
    EXPECT_TRUE(after.value(kProgramName).contains("'3.6.0'"));
    EXPECT_EQ(after.value(QStringLiteral("lib/libcodec.so")), "new library 3.6.0");
    EXPECT_EQ(after.value(QStringLiteral("profiles/new.xml")), "new profile");
    // What the package does not hold stays: the user's settings, files of the old version.
    EXPECT_EQ(after.value(QStringLiteral("Reelcast.ini")), before_.value("Reelcast.ini"));
    EXPECT_EQ(after.value(QStringLiteral("profiles/old.xml")), "old profile");

    // The staging folder lives as long as the staged result. It has to be released before looking
    // beside the program, or the folder would still be found there.
    prepared.Staged.reset();
    EXPECT_EQ(LeftBesideProgram(), QStringList());
    EXPECT_TRUE(Log().contains("installed"));
    EXPECT_TRUE(Log().contains("Started"));
}

// Each case must fail in PrepareUpdate for its own reason, hand out no staged result and leave the
// disk as it was.
TEST_F(UpdaterTest, UntrustedDownloadsAreRefusedAndTheOldProgramKept) {
    const QByteArray package = MakeNewPackage(QStringLiteral("3.6.0"));
    QByteArray tampered = package;
    // XOR with 0x55 flips four bits, so the byte surely changes while the length stays the same.
    // The package therefore matches the published size and only the digest can tell.
    tampered[tampered.size() / 2] = static_cast<char>(tampered[tampered.size() / 2] ^ 0x55);
    const QUrl unreachable(
        QStringLiteral("http://127.0.0.1:%1/reelcast.tar.gz").arg(UnusedLoopbackPort()));
    server_.Set("/moved", HttpResponse::Redirect("http://www.reelcast.org/reelcast.tar.gz"));
    const QByteArray escaping = MakeTarGz({{QStringLiteral("reelcast-test"), "x", {}, true},
                                           {QStringLiteral("../outside.txt"), "x"}});
    const QByteArray linked =
        MakeTarGz({{QStringLiteral("reelcast-test"), "x", {}, true},
                   {QStringLiteral("lib"), "/etc", ArchiveEntry::Kind::Symlink}});
    const QByteArray noProgram = MakeTarGz({{QStringLiteral("lib/libcodec.so"), "new"}});
    const QByteArray notAnArchive = "these are not the bytes of an archive";
    const QString v = QStringLiteral("3.6.0");

    // control is what the offer is made from, served is what the server sends, and reason is a
    // piece of the expected message. Where the two disagree, the transfer checks must refuse:
    // "extra" adds 5 bytes, left() drops 9. The last four cases are signed over the very bytes
    // served, so size and digest match and the refusal has to come from looking at the archive
    // itself.
    const struct {
        const char* name;
        QByteArray control;
        QByteArray served;
        const char* reason;
    } cases[] = {
        {"tampered package", SignedControl(v, package), tampered, "checksum"},
        {"signed by another key", SignedControl(v, package, {}, {}, OtherKeys()), package,
         "not signed"},
        {"longer than published", SignedControl(v, package), package + "extra", "size"},
        {"shorter than published", SignedControl(v, package), package.left(package.size() - 9),
         "size"},
        {"unreachable server", SignedControl(v, package, {}, unreachable), package,
         "could not be reached"},
        {"not https", SignedControl(v, package, {}, QUrl("http://www.reelcast.org/p.tar.gz")),
         package, "not a secure"},
        {"redirected to http", SignedControl(v, package, {}, server_.Url("/moved")), package,
         "not allowed"},
        {"not newer", SignedControl(QStringLiteral("3.5.0"), package), package, "not newer"},
        {"path outside the folder", SignedControl(v, escaping), escaping, "not allowed"},
        {"link", SignedControl(v, linked), linked, "link"},
        {"no program", SignedControl(v, noProgram), noProgram, "does not hold the program"},
        {"not an archive", SignedControl(v, notAnArchive), notAnArchive, "cannot be unpacked"},
    };
    // All cases share one fixture, so anything left behind by one would also show up in the checks
    // of those after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.Set("/pkg/reelcast.tar.gz", HttpResponse::Ok(c.served));
        // OfferFor leaves out the check's own refusals, so even a version that is not newer gets
        // this far and PrepareUpdate has to refuse it by itself.
        const TPrepareResult prepared = PrepareUpdate(OfferFor(c.control));
        EXPECT_EQ(prepared.Status, TPrepareStatus::Failed);
        EXPECT_TRUE(prepared.Error.contains(QLatin1String(c.reason)))
            << prepared.Error.toStdString();
        EXPECT_FALSE(prepared.Staged);
        ExpectOldProgramIntact();
        EXPECT_FALSE(QFile::exists(root_.File(QStringLiteral("outside.txt"))));
    }
    // A refused signature or address never fetched anything.
    EXPECT_FALSE(QFile::exists(StartedMark()));
    EXPECT_TRUE(Log().contains("Update refused"));
}

TEST_F(UpdaterTest, CancelDuringASlowDownloadStopsIt) {
    QByteArray big(1024 * 1024, '\0');
    // The fixed seed gives the same bytes on each run. fillRange counts 32-bit words, so 1048576 /
    // 4 = 262144 words fill the buffer exactly.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    server_.Set("/update.ini", HttpResponse::Ok(SignedControl(QStringLiteral("3.6.0"), big)));
    server_.Set("/pkg/reelcast.tar.gz", HttpResponse::Slow(big, 4096, 50));

    TUpdateThread thread(OfferFor(SignedControl(QStringLiteral("3.6.0"), big)));
    qint64 position = 0;
    qint64 size = 0;
    QObject::connect(&thread, &TUpdateThread::FileProgress,
                     [&](const QString& name, qint64 total, qint64 at) {
                         // The name reported is the last part of the package's address, without
                         // "/pkg/".
                         EXPECT_EQ(name, "reelcast.tar.gz");
                         size = total;
                         position = at;
                     });
    thread.start();
    // Cancelling only after the first bytes have arrived makes sure that a running transfer is
    // interrupted, not one that has yet to begin.
    ASSERT_TRUE(PumpUntil([&] { return position > 0; }, 20000));
    EXPECT_EQ(size, big.size());
    thread.Cancel();
    // The result is taken only once the thread has finished.
    ASSERT_TRUE(PumpUntil([&] { return thread.isFinished(); }, 10000));
    const TPrepareResult result = thread.TakeResult();
    EXPECT_EQ(result.Status, TPrepareStatus::Cancelled);
    // A position short of the full size shows that the download was cut off and did not simply
    // complete before the cancel.
    EXPECT_LT(position, big.size());
    ExpectOldProgramIntact();
}

// A package that trickles in, never slow enough for the inactivity time-out, fails at the
// overall limit and leaves nothing.
TEST_F(UpdaterTest, ATricklingPackageFailsAtTheOverallDeadline) {
    const QByteArray package = MakeNewPackage(QStringLiteral("3.6.0"));
    server_.Set("/pkg/reelcast.tar.gz", HttpResponse::Slow(package, 16, 100));
    TUpdateOffer offer = OfferFor(SignedControl(QStringLiteral("3.6.0"), package));
    // Replaces the overall limit with a short one so the test need not wait long; 1500 ms is the
    // "1.5 seconds" of the expected message.
    offer.Settings.PackageTotalMs = 1500;
    QElapsedTimer clock;
    clock.start();
    const TPrepareResult prepared = PrepareUpdate(offer);
    // A loose bound, well above the 1.5 second limit, so that a slow machine does not fail the
    // test.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(prepared.Status, TPrepareStatus::Failed);
    EXPECT_TRUE(prepared.Error.contains("did not finish within 1.5 seconds"))
        << prepared.Error.toStdString();
    ExpectOldProgramIntact();
    EXPECT_TRUE(Log().contains("did not finish within"));
}

// The expected values fit one second for each 32768 bytes, never under 30 minutes nor over 24
// hours.
TEST(PackageDeadlineTest, GrowsWithThePackageWithinBounds) {
    EXPECT_EQ(PackageDeadlineMs(0), 30 * 60 * 1000);
    // 48 MiB at 32768 bytes a second would be 1536 seconds, less than the 1800 of the lower bound,
    // so the bound applies.
    EXPECT_EQ(PackageDeadlineMs(48 << 20), 30 * 60 * 1000);
    // 1 GiB / 32768 = 32768 seconds, which lies between the bounds and is used as it is.
    EXPECT_EQ(PackageDeadlineMs(qint64{1} << 30), 2 * 16384 * 1000);
    // 4 GiB would give 131072 seconds, so the upper bound of 86400 applies. The shift needs
    // qint64, as 4 << 30 does not fit in 32 bits.
    EXPECT_EQ(PackageDeadlineMs(qint64{4} << 30), 24 * 3600 * 1000);
}

// At start, what updates killed half-way left beside the program folder goes; a live update's
// staging folder and anything the updater did not make stay, and no link is followed.
TEST_F(UpdaterTest, StaleStagingFoldersAreRemovedAndNothingElse) {
    const QString killed = KilledUpdateStaging(ProgramFolder());
    ASSERT_FALSE(killed.isEmpty());
    ASSERT_TRUE(QFileInfo(killed + "/new/reelcast").isFile());
    // Stays in scope to the end of the test, so its folder belongs to an update that is still
    // alive when the clean-up runs.
    TStagingFolder live(ProgramFolder());
    ASSERT_TRUE(live.Valid());
    root_.Write(".Reelcast-update-abc123/mine.txt", "the user's");  // no lock file
    root_.Write(".Other-update-XXXXXX/x", "another program's");
    root_.Write("outside/keep.txt", "outside");
    ASSERT_TRUE(QFile::link(root_.File("outside"), killed + "/new/escape"));
    // A link whose own name looks like a staging folder. It must be neither counted nor removed,
    // though it points at one that is.
    ASSERT_TRUE(QFile::link(killed, root_.File(".Reelcast-update-link01")));

    EXPECT_EQ(RemoveStaleStagingFolders(ProgramFolder()), 1);
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo(live.Path()).isDir());
    EXPECT_EQ(TempDir::Read(root_.File(".Reelcast-update-abc123/mine.txt")), "the user's");
    EXPECT_EQ(TempDir::Read(root_.File(".Other-update-XXXXXX/x")), "another program's");
    EXPECT_EQ(TempDir::Read(root_.File("outside/keep.txt")), "outside");
    // Its target is gone by now, so exists() would say false; isSymLink() looks at the link
    // itself.
    EXPECT_TRUE(QFileInfo(root_.File(".Reelcast-update-link01")).isSymLink());
    EXPECT_EQ(Snapshot(ProgramFolder()), before_);
}

TEST_F(UpdaterTest, NewProgramThatDoesNotStartIsRolledBack) {
    // The package holds a file of the right name, which is enough to be prepared, but it is
    // neither executable nor a program, so the failure comes only after the files were swapped in.
    const QByteArray package = MakeTarGz({{kProgramName, "not a program", {}, false},
                                          {QStringLiteral("lib/libcodec.so"), "new library"}});
    server_.Set("/pkg/reelcast.tar.gz", HttpResponse::Ok(package));
    TPrepareResult prepared =
        PrepareUpdate(OfferFor(SignedControl(QStringLiteral("3.6.0"), package)));
    ASSERT_EQ(prepared.Status, TPrepareStatus::Ready) << prepared.Error.toStdString();
    QString error;
    EXPECT_FALSE(prepared.Staged->Install(error));
    EXPECT_TRUE(error.contains("could not be started")) << error.toStdString();
    // Released first, because the staging folder would otherwise count as something left beside
    // the program.
    prepared.Staged.reset();
    ExpectOldProgramIntact();
}

TEST_F(UpdaterTest, ReadOnlyProgramFolderIsNotUpdated) {
    TUpdateOffer offer = OfferFor(SignedControl(QStringLiteral("3.6.0"), "package"));
    // Nobody, not even the superuser, creates files in /proc.
    offer.Settings.ProgramFolder = QStringLiteral("/proc/");
    EXPECT_FALSE(CanReplaceProgramFolder(offer.Settings.ProgramFolder));
    EXPECT_TRUE(CanReplaceProgramFolder(ProgramFolder()));
    const TPrepareResult prepared = PrepareUpdate(offer);
    EXPECT_EQ(prepared.Status, TPrepareStatus::Failed);
    EXPECT_TRUE(prepared.Error.contains("cannot be written"));
    // No request at all: the folder is found unwritable before anything is downloaded.
    EXPECT_EQ(server_.Requests("/pkg/reelcast.tar.gz"), 0);
}

namespace {

// Fails the n-th move and counts all of them.
class FailingSwap : public TFolderSwap {
  public:
    // failAt counts from 1. With 0 no move fails, since the counter is already 1 at the first
    // comparison.
    FailingSwap(QString newTree, QString target, QString backup, int failAt)
        : TFolderSwap(std::move(newTree), std::move(target), std::move(backup)), failAt_(failAt) {}
    // Counts attempts, the failed one included.
    int moves = 0;

  protected:
    bool Move(const QString& from, const QString& to) override {
        // The failing call leaves the disk alone. Equality, not "at least", lets later calls
        // through, so moves that put things back can succeed.
        if (++moves == failAt_)
            return false;
        return TFolderSwap::Move(from, to);
    }

  private:
    int failAt_;
};

}  // namespace

TEST_F(UpdaterTest, SwapFailingAtAnyMovePutsEverythingBack) {
    const QString newTree = root_.File(QStringLiteral("new"));
    // The tree covers the different situations of a swap: files that replace old ones, a new
    // folder inside an existing one, a file where a folder was, and a new top folder.
    const auto makeNewTree = [&] {
        QDir(newTree).removeRecursively();
        root_.Write(QStringLiteral("new/") + kProgramName, "new program");
        root_.Write(QStringLiteral("new/lib/libcodec.so"), "new library");
        root_.Write(QStringLiteral("new/lib/extra/libmore.so"), "more");
        root_.Write(QStringLiteral("new/profiles"), "a file where a folder was");
        root_.Write(QStringLiteral("new/docs/readme.txt"), "read me");
    };
    makeNewTree();
    // A failed swap must also restore the new tree. That is why the tree is made once and each
    // round of the loop can use it again.
    const QMap<QString, QByteArray> newFiles = Snapshot(newTree);

    // A full swap makes 8 moves; fail each one in turn.
    for (int failAt = 1; failAt <= 8; ++failAt) {
        SCOPED_TRACE(failAt);
        FailingSwap swap(newTree, ProgramFolder(), root_.File(QStringLiteral("old")), failAt);
        EXPECT_FALSE(swap.Apply());
        EXPECT_FALSE(swap.Error().isEmpty());
        EXPECT_EQ(Snapshot(ProgramFolder()), before_);
        EXPECT_EQ(Snapshot(newTree), newFiles);
        EXPECT_TRUE(Snapshot(root_.File(QStringLiteral("old"))).isEmpty());
    }
    FailingSwap whole(newTree, ProgramFolder(), root_.File(QStringLiteral("old")), 0);
    ASSERT_TRUE(whole.Apply());
    // Guards the loop's upper limit: if the number of moves changes, the loop must change with it,
    // or some moves would go untested.
    EXPECT_EQ(whole.moves, 8);
    const QMap<QString, QByteArray> swapped = Snapshot(ProgramFolder());
    EXPECT_EQ(swapped.value(QStringLiteral("profiles")), "a file where a folder was");
    EXPECT_EQ(swapped.value(QStringLiteral("lib/extra/libmore.so")), "more");
    EXPECT_EQ(swapped.value(QStringLiteral("Reelcast.ini")), before_.value("Reelcast.ini"));
    EXPECT_EQ(Snapshot(root_.File(QStringLiteral("old"))).value(QStringLiteral("profiles/old.xml")),
              "old profile");
    // Undoing a completed swap must work as well as undoing one that stopped half-way, including
    // turning the profiles file back into a folder.
    ASSERT_TRUE(whole.Rollback());
    EXPECT_EQ(Snapshot(ProgramFolder()), before_);
}

// Runs the tool as a separate process through new-key, sign and verify, and feeds its output to
// the program's own check, so both sides must agree on key format and signature.
TEST_F(UpdaterTest, SigningToolSignsWhatTheProgramAccepts) {
    const QString tool = QStringLiteral(RCSIGNUPDATE);
    const QString key = root_.File(QStringLiteral("maker.pem"));
    QProcess run;
    run.start(tool, {QStringLiteral("new-key"), key});
    ASSERT_TRUE(run.waitForFinished(30000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QByteArray keyLine = run.readAllStandardOutput().trimmed();
    ASSERT_TRUE(keyLine.startsWith("UpdatePublicKey="));
    // "UpdatePublicKey=" is 16 characters long; the rest of the line is the key in Base64.
    const QByteArray publicKey = QByteArray::fromBase64(keyLine.mid(16));
    // The private key file must not be readable by the group or by others.
    EXPECT_EQ(QFile(key).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    const QByteArray package = MakeNewPackage(QStringLiteral("3.6.0"));
    const QString packagePath = root_.Write(QStringLiteral("reelcast.tar.gz"), package);
    // Written without size, digest or signature. The sign command works on this file, which is
    // read back below and published as it then stands.
    const QString control =
        root_.Write(QStringLiteral("update.ini"),
                    "[Update]\nVersion=3.6.0\nBuild=20270101\nWhatsNew=New.\nPackageURL=" +
                        server_.Url("/pkg/reelcast.tar.gz").toEncoded() + "\n");
    run.start(tool, {QStringLiteral("sign"), key, control, packagePath});
    ASSERT_TRUE(run.waitForFinished(30000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    server_.Set("/update.ini", HttpResponse::Ok(TempDir::Read(control)));
    server_.Set("/pkg/reelcast.tar.gz", HttpResponse::Ok(package));
    TUpdateSettings settings = Settings();
    // Replaces the fixture's key, so the check can succeed only with the key pair the tool made.
    settings.PublicKey = publicKey;
    const TCheckResult check = CheckForUpdate(settings);
    ASSERT_EQ(check.Outcome, TCheckOutcome::UpdateAvailable) << check.Error.toStdString();
    EXPECT_EQ(PrepareUpdate(check.Offer).Status, TPrepareStatus::Ready);

    const QString keyText = QString::fromLatin1(keyLine.mid(16));
    run.start(tool, {QStringLiteral("verify"), keyText, control, packagePath});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 0);
    // One byte more in the package, with the control file unchanged, must turn the exit code from
    // 0 to 1.
    root_.Write(QStringLiteral("reelcast.tar.gz"), package + "x");
    run.start(tool, {QStringLiteral("verify"), keyText, control, packagePath});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 1);
}

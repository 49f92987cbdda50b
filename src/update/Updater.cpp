/*
 * Turns an offer into a verified, unpacked tree in a staging folder, then swaps that tree with the
 * program folder. PrepareUpdate does the first half through a short-lived Preparation and hands
 * back a TStagedUpdate, which owns the staging folder from then on. PutInPlace must come before
 * StartNewProgram, and the object must live through both, because the previous files wait in its
 * staging folder for a rollback. TUpdateThread wraps only the preparation; the swap runs on
 * whichever thread calls it.
 */
#include "update/Updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>

#include "update/FileDescriptor.h"
#include "update/FolderSwap.h"
#include "update/PackageUnpacker.h"
#include "update/StagingFolder.h"
#include "update/UpdateCheck.h"
#include "update/UpdateCrypto.h"
#include "update/UpdateLog.h"
#include "update/UrlRules.h"
#include "update/Version.h"

namespace reelcast {

namespace {

const QString kPackageFile = QStringLiteral("package.tar.gz");
const QString kNewFolder = QStringLiteral("new");
const QString kOldFolder = QStringLiteral("old");

// The SHA-256 of everything fd holds, read from its start; empty on a read error.
QByteArray HashFile(int fd) {
    // Reading leaves the descriptor at its end, so Run has to rewind it again before unpacking.
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return {};
    TSha256 hash;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), static_cast<size_t>(buffer.size()));
        // A signal that interrupts the read is no failure: the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.Add(buffer.constData(), n);
    }
    return hash.FinishHex();
}

class Preparation {
  public:
    Preparation(const TUpdateOffer& offer, const TPrepareCallbacks& callbacks)
        : offer_(offer),
          settings_(offer.Settings),
          control_(offer.Control),
          callbacks_(callbacks) {}

    // Each step runs only when the one before it succeeded. An early return destroys the local
    // staging pointer, and the folder with its half-made contents goes with it.
    TPrepareResult Run() {
        // A package installation's files are the package manager's: nothing is fetched, nothing
        // logged.
        if (settings_.FromPackageManager)
            return {TPrepareStatus::Failed, PackageManagerUpdatesText(), nullptr};
        Log(QStringLiteral("Updating to version %1 from %2")
                .arg(control_.Version, control_.PackageURL));
        if (const QString refusal = CheckOffer(); !refusal.isEmpty())
            return Fail(refusal);

        // absolutePath drops the "/" that ProgramFolder ends in.
        const QString programFolder = QDir(settings_.ProgramFolder).absolutePath();
        auto staging = std::make_unique<TStagingFolder>(programFolder);
        if (!staging->Valid())
            return Fail(QStringLiteral("No staging folder could be made beside the program "
                                       "folder: %1")
                            .arg(staging->Error()));

        const QString packagePath = staging->FilePath(kPackageFile);
        // A stopped download comes back as an error too, so the cancel flag is asked first;
        // otherwise the user's own cancel would be reported as a refusal.
        if (const QString error = Download(packagePath); !error.isEmpty())
            return Cancelled() ? Cancel() : Fail(error);

        // O_NOFOLLOW refuses a symbolic link under the package's name, and O_CLOEXEC keeps the
        // descriptor out of programs started meanwhile.
        TFileDescriptor package(
            ::open(QFile::encodeName(packagePath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (!package.valid())
            return Fail(QStringLiteral("The downloaded package cannot be read."));
        // The same open file is measured, hashed and unpacked, so what is checked is what is used.
        struct stat info {};
        // The size costs one call, so a wrong one is found before the whole file is hashed.
        if (::fstat(package.get(), &info) != 0 || info.st_size != control_.PackageBytes())
            return Fail(QStringLiteral("The downloaded package does not have its published size."));
        if (HashFile(package.get()) != control_.PackageDigest())
            return Fail(
                QStringLiteral("The downloaded package does not match its published "
                               "checksum."));
        Log(QStringLiteral("Package size and checksum verified"));

        const QString newTree = staging->FilePath(kNewFolder);
        // mkdir also fails when the folder already exists, so the package is unpacked into an
        // empty tree. The rewind undoes HashFile's reading; without it the unpacker would start at
        // the end of the file.
        if (!QDir().mkdir(newTree) || ::lseek(package.get(), 0, SEEK_SET) != 0)
            return Fail(QStringLiteral("The staging folder cannot be written."));
        const TUnpackResult unpacked = UnpackPackage(package.get(), newTree, callbacks_.Cancelled);
        // Asked before the unpack result, so a cancel that arrives during unpacking counts even if
        // the last file was written.
        if (Cancelled())
            return Cancel();
        if (!unpacked.Ok)
            return Fail(unpacked.Error);
        // Checked while the program folder is still untouched: a package without the executable
        // would otherwise be noticed only after the swap, when StartNewProgram fails.
        if (!QFileInfo(QDir(newTree).filePath(settings_.ExecutableName)).isFile())
            return Fail(QStringLiteral("The package does not hold the program \"%1\".")
                            .arg(settings_.ExecutableName));
        Log(QStringLiteral("Unpacked %1 files into %2").arg(unpacked.Files.size()).arg(newTree));
        // The offer is copied, since the result outlives this object's references; the staging
        // folder changes owner.
        return {
            TPrepareStatus::Ready, {}, std::make_unique<TStagedUpdate>(offer_, std::move(staging))};
    }

  private:
    void Log(const QString& text) const { WriteUpdateLog(settings_.LogPath, text); }

    // Without a callback nothing can cancel; calling an empty std::function would throw.
    bool Cancelled() const { return callbacks_.Cancelled && callbacks_.Cancelled(); }

    TPrepareResult Fail(const QString& error) const {
        Log(QStringLiteral("Update refused: ") + error);
        return {TPrepareStatus::Failed, error, nullptr};
    }

    TPrepareResult Cancel() const {
        Log(QStringLiteral("Update cancelled"));
        return {TPrepareStatus::Cancelled, QStringLiteral("The update was cancelled."), nullptr};
    }

    // Checked again here, whatever the wizard was shown: nothing unsigned is ever fetched.
    QString CheckOffer() const {
        // The signature comes first because the version and the address checked below are read
        // from the control file. The size test turns away an empty key before it reaches the
        // verification.
        if (settings_.PublicKey.size() != kEd25519PublicKeySize ||
            !VerifyControlSignature(control_, settings_.PublicKey))
            return QStringLiteral(
                "The update information is not signed by the maker of this "
                "program.");
        // Strictly higher only: 1.4.2 over 1.4.2 is refused, and so is a version text that does
        // not parse.
        if (!IsNewerVersion(settings_.RunningVersion, control_.Version))
            return QStringLiteral("Version %1 is not newer than this one.").arg(control_.Version);
        if (!IsAllowedUpdateUrl(QUrl(control_.PackageURL, QUrl::StrictMode)))
            return QStringLiteral("The package address \"%1\" is not a secure (https) address.")
                .arg(control_.PackageURL);
        // Asked before the download, so a large package is not fetched for a folder that cannot be
        // replaced.
        if (!CanReplaceProgramFolder(settings_.ProgramFolder))
            return QStringLiteral("The program folder cannot be written to.");
        return {};
    }

    // The error, or empty when the package is complete on disk.
    QString Download(const QString& path) const {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("The package cannot be saved: %1").arg(file.errorString());
        const QUrl url(control_.PackageURL, QUrl::StrictMode);
        const QString name = url.fileName();
        TFetchLimits limits;
        // Both limits are the size named in the control file; Run still measures the file on disk
        // afterwards.
        limits.MaxBytes = control_.PackageBytes();
        limits.ExpectedBytes = control_.PackageBytes();
        limits.InactivityMs = settings_.InactivityMs;
        limits.TotalMs = settings_.PackageTotalMs > 0 ? settings_.PackageTotalMs
                                                      : PackageDeadlineMs(control_.PackageBytes());
        const TFetchResult fetched =
            HttpFetch(url, file, limits, callbacks_.Cancelled, [&](qint64 received, qint64 total) {
                // The order changes here: the fetch reports received before total, while
                // FileProgress takes the size before the position.
                if (callbacks_.FileProgress)
                    callbacks_.FileProgress(name, total, received);
            });
        if (!fetched.Ok())
            return fetched.Error;
        // Buffered bytes may fail to reach the disk only now, for instance when it is full.
        // QFile's close ignores flush errors, so flush is called by itself first; the comma then
        // closes the file before its error is read. Run opens the path anew and needs every byte
        // there.
        if (!file.flush() || (file.close(), file.error() != QFileDevice::NoError))
            return QStringLiteral("The package cannot be saved: %1").arg(file.errorString());
        Log(QStringLiteral("Downloaded %1 bytes").arg(fetched.Bytes));
        // Announces the end of the transfer only; the size and the checksum have not been compared
        // yet.
        if (callbacks_.FileDownloaded)
            callbacks_.FileDownloaded(name);
        return {};
    }

    // References into the caller's arguments, with settings_ and control_ pointing inside offer_:
    // a Preparation must not outlive the call to PrepareUpdate.
    const TUpdateOffer& offer_;
    const TUpdateSettings& settings_;
    const TUpdateControl& control_;
    const TPrepareCallbacks& callbacks_;
};

}  // namespace

TStagedUpdate::TStagedUpdate(TUpdateOffer offer, std::unique_ptr<TStagingFolder> staging)
    : offer_(std::move(offer)), staging_(std::move(staging)) {}

// Defined here because the header only forward-declares TStagingFolder and TFolderSwap, and
// unique_ptr needs the complete types to delete them.
TStagedUpdate::~TStagedUpdate() = default;

QString TStagedUpdate::StagingFolder() const {
    return staging_->Path();
}

void TStagedUpdate::Log(const QString& text) const {
    WriteUpdateLog(offer_.Settings.LogPath, text);
}

// swap_ is the record that the new files are in place. It is set only after Apply succeeds, so a
// failed attempt leaves it null and the call may be repeated.
bool TStagedUpdate::PutInPlace(QString& error) {
    if (swap_) {
        error = QStringLiteral("The new files are already in place.");
        return false;
    }
    const QString programFolder = QDir(offer_.Settings.ProgramFolder).absolutePath();
    auto swap = std::make_unique<TFolderSwap>(staging_->FilePath(kNewFolder), programFolder,
                                              staging_->FilePath(kOldFolder));
    if (!swap->Apply()) {
        error = QStringLiteral(
                    "The new files could not be put in place; the program was left as "
                    "it was. %1")
                    .arg(swap->Error());
        Log(QStringLiteral("Install failed: ") + error);
        return false;
    }
    swap_ = std::move(swap);
    Log(QStringLiteral("Version %1 installed into %2").arg(offer_.Control.Version, programFolder));
    return true;
}

// Success means that the process was started, not that it keeps running: a program that exits
// right afterwards is not rolled back.
bool TStagedUpdate::StartNewProgram(QString& error) {
    if (!swap_) {
        error = QStringLiteral("The new files are not in place.");
        return false;
    }
    const QString programFolder = QDir(offer_.Settings.ProgramFolder).absolutePath();
    const QString program = QDir(programFolder).filePath(offer_.Settings.ExecutableName);
    if (QProcess::startDetached(program, {}, programFolder)) {
        Log(QStringLiteral("Started %1").arg(program));
        return true;
    }
    // The error text needs swap_->Error(), so swap_ is released only after the text is built. It
    // is released even when the rollback was incomplete, and StartNewProgram then refuses until
    // PutInPlace succeeds again.
    const bool restored = swap_->Rollback();
    error = restored ? QStringLiteral(
                           "The new version could not be started; the previous "
                           "version was put back.")
                     : QStringLiteral(
                           "The new version could not be started, and the previous "
                           "version could not be put back completely. %1")
                           .arg(swap_->Error());
    swap_.reset();
    Log(QStringLiteral("Install failed: ") + error);
    return false;
}

bool TStagedUpdate::Install(QString& error) {
    return PutInPlace(error) && StartNewProgram(error);
}

int PackageDeadlineMs(qint64 bytes) {
    // Whole seconds at the slowest rate, doubled, in milliseconds. 100 MiB takes 1600 s, which
    // gives 3,200,000 ms, about 53 minutes. Below 56.25 MiB the half hour applies, as it does for
    // a negative size, which counts as 0. 4 GiB would give 131,072,000 ms and is cut to
    // 86,400,000, which fits an int. Dividing first keeps the product far from overflow.
    constexpr qint64 kShortest = 30 * 60 * 1000;
    constexpr qint64 kSlowestBytesPerSecond = 64 * 1024;
    const qint64 slowest = std::max<qint64>(bytes, 0) / kSlowestBytesPerSecond * 2 * 1000;
    // Packages are at most 4 GiB, which this keeps within a day.
    return static_cast<int>(std::clamp(slowest, kShortest, qint64{24} * 3600 * 1000));
}

TPrepareResult PrepareUpdate(const TUpdateOffer& offer, const TPrepareCallbacks& callbacks) {
    Preparation preparation(offer, callbacks);
    return preparation.Run();
}

TUpdateThread::TUpdateThread(TUpdateOffer offer) : offer_(std::move(offer)) {}

// The wait has to happen in this destructor: run() still uses offer_, cancelled_ and result_,
// which are destroyed right after it, and Qt aborts the program when a running QThread is
// destroyed.
TUpdateThread::~TUpdateThread() {
    Cancel();
    wait();
}

// The callbacks run on the worker thread, hence the atomic flag. result_ has no lock: it is
// written as the last step, so it may be taken only after the thread has finished. Nothing clears
// cancelled_, so a second start after a cancel would find it still set.
void TUpdateThread::run() {
    TPrepareCallbacks callbacks;
    callbacks.Cancelled = [this] { return cancelled_.load(); };
    callbacks.FileProgress = [this](const QString& name, qint64 size, qint64 position) {
        emit FileProgress(name, size, position);
    };
    callbacks.FileDownloaded = [this](const QString& name) { emit FileDownloaded(name); };
    result_ = PrepareUpdate(offer_, callbacks);
}

}  // namespace reelcast

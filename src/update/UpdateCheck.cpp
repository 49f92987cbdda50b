/*
 * Looks for a newer release and brings the outcome to the user. StartUpdateCheck drops an
 * unfinished earlier check, starts a worker thread and has its finished signal queued back;
 * ShowCheckResult then calls the offer presenter or opens a message box. CheckForUpdate is the
 * check itself: it fetches and parses the control file, verifies its signature and only then
 * compares versions and builds the offer. It does not touch the globals g_check, g_presenter and
 * g_presenting, which have no lock and belong to the user interface thread.
 */
#include "update/UpdateCheck.h"

#include <QBuffer>
#include <QCoreApplication>
#include <memory>

#include "core/Installation.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/ShellHelpers.h"
#include "update/CheckForUpdatesThread.h"
#include "update/UpdateCrypto.h"
#include "update/UpdateLog.h"
#include "update/UrlRules.h"
#include "update/Version.h"

namespace reelcast {

namespace {

constexpr qint64 kMaxWhatsNewSize = 256 * 1024;

std::unique_ptr<TCheckForUpdatesThread> g_check;
TUpdateOfferPresenter g_presenter;
// True while the presenter's call is on the stack; an event loop run inside it could otherwise
// start another check.
bool g_presenting = false;

// ExpectedBytes keeps its default of -1, so the body may have any size up to maxBytes. On failure
// error is set and nothing is returned, even if part of the body had arrived.
std::optional<QByteArray> FetchSmall(const QUrl& url, qint64 maxBytes,
                                     const TUpdateSettings& settings,
                                     const TFetchCancelled& cancelled, QString& error) {
    QBuffer buffer;
    static_cast<void>(buffer.open(QIODevice::WriteOnly));  // a buffer in memory always opens
    TFetchLimits limits;
    limits.MaxBytes = maxBytes;
    limits.InactivityMs = settings.InactivityMs;
    limits.TotalMs = settings.ControlFileTotalMs;
    const TFetchResult fetched = HttpFetch(url, buffer, limits, cancelled);
    if (!fetched.Ok()) {
        error = fetched.Error;
        return std::nullopt;
    }
    return buffer.data();
}

void ShowCheckResult(TCheckForUpdatesThread* thread) {
    // The pointer is compared before it is used: a check that was stopped or replaced is not
    // reported.
    if (g_check.get() != thread)
        return;
    // Copied, so that the presenter or message box below does not depend on how long the thread
    // object lives.
    const TCheckResult result = thread->Result();
    const bool quiet = thread->Quiet();
    // The thread object is in the middle of delivering this call; it goes once that is done.
    g_check.release()->deleteLater();
    const QString caption = ProductInfo().ApplicationName;
    switch (result.Outcome) {
        case TCheckOutcome::UpdateAvailable:
            // Called even for a quiet check; without a presenter the offer is dropped.
            if (g_presenter) {
                g_presenting = true;
                g_presenter(result.Offer);
                g_presenting = false;
            }
            break;
        case TCheckOutcome::NoUpdate:
            if (!quiet)
                ShowMessageBox(QStringLiteral("The current one you are using is the latest "
                                              "version."),
                               caption, mb::IconInformation);
            break;
        case TCheckOutcome::Failed:
            if (!quiet)
                ShowMessageBox(QStringLiteral("Could not check for updates.\n%1").arg(result.Error),
                               caption, mb::IconWarning);
            break;
    }
}

}  // namespace

QString PackageManagerUpdatesText() {
    return QStringLiteral(
               "%1 was installed by the system's package manager, and its updates come from "
               "there too: install them with the system's software updates (or \"sudo apt "
               "update && sudo apt upgrade\").")
        .arg(ProductInfo().ApplicationName);
}

bool UpdatesComeFromPackageManager() {
    return IsPackageInstallation(GetProgramFolder());
}

TCheckResult CheckForUpdate(const TUpdateSettings& settings, const TFetchCancelled& cancelled) {
    if (settings.FromPackageManager)
        return {TCheckOutcome::Failed, PackageManagerUpdatesText(), {}};
    const auto log = [&](const QString& text) { WriteUpdateLog(settings.LogPath, text); };
    const auto fail = [&](const QString& error) {
        log(QStringLiteral("Check failed: ") + error);
        return TCheckResult{TCheckOutcome::Failed, error, {}};
    };
    log(QStringLiteral("Checking for updates at %1")
            .arg(settings.ControlFileUrl.toDisplayString()));
    if (settings.ControlFileUrl.isEmpty())
        return fail(QStringLiteral("No address for update information is set."));

    QString error;
    const auto text =
        FetchSmall(settings.ControlFileUrl, kMaxControlFileSize, settings, cancelled, error);
    if (!text)
        return fail(error);
    const TControlFileParse parsed = ParseControlFile(*text);
    if (!parsed.Control)
        return fail(parsed.Error);
    const TUpdateControl& control = *parsed.Control;
    if (settings.PublicKey.size() != kEd25519PublicKeySize)
        return fail(QStringLiteral("This program has no key to verify updates with."));
    // No field of the control is acted on or logged before this test has passed.
    if (!VerifyControlSignature(control, settings.PublicKey))
        return fail(
            QStringLiteral("The update information is not signed by the maker of this "
                           "program."));
    log(QStringLiteral("Published version %1 (Build: %2); running %3 (Build: %4)")
            .arg(control.Version, control.Build, settings.RunningVersion, settings.RunningBuild));
    // The running version goes first and the published one second; swapped, an older release would
    // be offered. Build plays no part in the decision.
    if (!IsNewerVersion(settings.RunningVersion, control.Version)) {
        log(QStringLiteral("No newer version"));
        return {TCheckOutcome::NoUpdate, {}, {}};
    }
    // A bad package address ends the check, since the update could not be fetched; a bad download
    // page below merely falls back to the one in the settings.
    if (!IsAllowedUpdateUrl(QUrl(control.PackageURL, QUrl::StrictMode)))
        return fail(QStringLiteral("The package address \"%1\" is not a secure (https) address.")
                        .arg(control.PackageURL));

    TUpdateOffer offer;
    offer.Settings = settings;
    offer.Control = control;
    offer.WhatsNew = control.WhatsNewText();
    const QUrl page(control.DownloadPageURL, QUrl::StrictMode);
    offer.DownloadPage = !control.DownloadPageURL.isEmpty() && IsAllowedUpdateUrl(page)
                             ? control.DownloadPageURL
                             : settings.DownloadPage;
    offer.ProgramFolderWritable = CanReplaceProgramFolder(settings.ProgramFolder);
    // WhatsNew already holds the text from the control file, so a failed fetch is logged and the
    // offer still goes out.
    if (!control.WhatsNewURL.isEmpty()) {
        const auto whatsNew = FetchSmall(QUrl(control.WhatsNewURL, QUrl::StrictMode),
                                         kMaxWhatsNewSize, settings, cancelled, error);
        if (whatsNew)
            offer.WhatsNew = QString::fromUtf8(*whatsNew);
        else
            log(QStringLiteral("What's new could not be fetched: ") + error);
    }
    log(QStringLiteral("Version %1 is available").arg(control.Version));
    return {TCheckOutcome::UpdateAvailable, {}, std::move(offer)};
}

void SetUpdateOfferPresenter(TUpdateOfferPresenter presenter) {
    g_presenter = std::move(presenter);
}

void StartUpdateCheck(bool quiet) {
    StartUpdateCheck(TUpdateSettings::FromProductInfo(), quiet);
}

void StartUpdateCheck(const TUpdateSettings& settings, bool quiet) {
    if (g_presenting)
        return;  // the wizard is already open
    // Destroying the earlier check waits for its thread, so two do not run at once.
    StopUpdateCheck();
    if (settings.FromPackageManager) {
        if (!quiet)
            ShowMessageBox(PackageManagerUpdatesText(), ProductInfo().ApplicationName,
                           mb::IconInformation);
        return;
    }
    // Connected once per process; while no application object exists the flag stays false and a
    // later call tries again. Stopping at aboutToQuit keeps the thread from running on until
    // g_check is destroyed with the other globals.
    static bool stopAtExit = false;
    if (!stopAtExit && QCoreApplication::instance()) {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         QCoreApplication::instance(), &StopUpdateCheck);
        stopAtExit = true;
    }
    g_check = std::make_unique<TCheckForUpdatesThread>(settings, quiet);
    TCheckForUpdatesThread* thread = g_check.get();
    // finished is emitted on the worker thread; the queued connection runs the lambda on the
    // thread this object belongs to. With the object as context, destroying it also drops a call
    // still waiting.
    QObject::connect(
        thread, &QThread::finished, thread, [thread] { ShowCheckResult(thread); },
        Qt::QueuedConnection);
    thread->start();
}

bool IsUpdateCheckRunning() {
    // A finished check still counts as running until ShowCheckResult has taken its result.
    return g_check != nullptr || g_presenting;
}

void StopUpdateCheck() {
    g_check.reset();
}

}  // namespace reelcast

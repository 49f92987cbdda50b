#pragma once

#include <QString>
#include <functional>

#include "update/HttpFetch.h"
#include "update/UpdateSettings.h"

namespace reelcast {

enum class TCheckOutcome {
    NoUpdate,         // the published version is not higher, or does not parse
    UpdateAvailable,  // Offer holds a verified, newer release
    Failed,           // Error says why nothing could be decided
};

struct TCheckResult {
    TCheckOutcome Outcome = TCheckOutcome::Failed;
    QString Error;
    TUpdateOffer Offer;
};

// Where the program's updates come from in a package installation, for the user.
QString PackageManagerUpdatesText();
// Whether the running program is a package installation, whose updates the system's package
// manager brings: then nothing is checked, downloaded or installed.
[[nodiscard]] bool UpdatesComeFromPackageManager();

// Fetches the control file, checks its signature with the public key and compares the versions;
// when a newer one is published, fetches its what's-new text. Blocks the calling thread (it runs
// an event loop of its own), so it belongs on a worker thread. Fails at once, fetching nothing,
// for a package installation.
TCheckResult CheckForUpdate(const TUpdateSettings& settings, const TFetchCancelled& cancelled = {});

// Shows an offer to the user; the windows layer sets it (the update wizard). Runs on the user
// interface thread and may block in a modal dialog.
using TUpdateOfferPresenter = std::function<void(const TUpdateOffer&)>;
void SetUpdateOfferPresenter(TUpdateOfferPresenter presenter);

// The one way to check for a newer version (the "Check for Updates..." command and the automatic
// schedule). Starts the check on a worker thread and returns at once; a check still running is
// stopped first, so at most one runs at a time. The result reaches the user interface thread:
// an offer goes to the presenter; otherwise, unless quiet, a message says that this is the latest
// version or why the check failed. A quiet check that finds nothing shows nothing. In a package
// installation no check starts: unless quiet, a message says that the package manager brings the
// updates.
void StartUpdateCheck(bool quiet);
void StartUpdateCheck(const TUpdateSettings& settings, bool quiet);

// True while a check runs or its result waits to be shown.
[[nodiscard]] bool IsUpdateCheckRunning();
// Stops a running check without showing anything; for the end of the program.
void StopUpdateCheck();

}  // namespace reelcast

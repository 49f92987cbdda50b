/*
 * Registers a callback that shows update offers in a modal wizard and, once an update is
 * installed, keeps it and closes the main window.
 */
#include "ui/update/UpdatePresenter.h"

#include "core/ProductInfo.h"
#include "core/ShellHelpers.h"
#include "ui/base/ModalDialogs.h"
#include "ui/update/UpdateWizardForm.h"
#include "update/UpdateCheck.h"
#include "update/Updater.h"

namespace reelcast {

TUpdatePresenter::TUpdatePresenter(QWidget& mainWindow) : mainWindow_(&mainWindow) {
    SetUpdateOfferPresenter([this](const TUpdateOffer& offer) {
        // An update already in place blocks further offers.
        if (!mainWindow_ || installed_)
            return;
        TUpdateWizardForm wizard(mainWindow_, offer);
        ShowModal(wizard);
        installed_ = wizard.TakeInstalledUpdate();
        // Tested again because the window may have been destroyed while the wizard was open; the
        // QPointer is then null.
        if (installed_ && mainWindow_)
            mainWindow_->close();
    });
}

TUpdatePresenter::~TUpdatePresenter() {
    // The callback captures this, so it must be withdrawn before the object goes.
    SetUpdateOfferPresenter({});
    StopUpdateCheck();
}

std::unique_ptr<TStagedUpdate> TUpdatePresenter::TakeInstalledUpdate() {
    return std::move(installed_);
}

void StartInstalledVersion(TStagedUpdate& update) {
    QString error;
    if (!update.StartNewProgram(error))
        ShowMessageBox(QStringLiteral("Could not update.\n%1").arg(error),
                       ProductInfo().ApplicationName, mb::IconWarning);
}

}  // namespace reelcast

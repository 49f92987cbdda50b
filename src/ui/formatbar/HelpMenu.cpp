/*
 * Builds the Help menu once, in the constructor, and answers its items: some open an address or
 * the help file through the desktop, others open a window, and the update check is only passed on
 * as a signal for the menu's owner to handle. The update schedule lives solely in the check marks
 * of an exclusive action group, read and written by position. Texts and the visibility of the PSP
 * item come from the product information.
 */
#include "ui/formatbar/HelpMenu.h"

#include <QActionGroup>
#include <QDir>
#include <QFileInfo>

#include "core/Desktop.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "ui/base/Messages.h"
#include "ui/base/ModalDialogs.h"
#include "ui/dialogs/AboutForm.h"
#include "ui/transfer/PSPVideoTransferForm.h"

namespace reelcast {

namespace {

// The menu owns the returned action. The object name is set separately because the caption may
// change with the product.
QAction* AddItem(QMenu* menu, const QString& name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

// Web and mail addresses from the product information open through the desktop.
void OpenAddress(const QString& address) {
    // An address that does not pass the check is dropped silently, so the click then does nothing.
    if (IsOpenableAddress(address))
        OpenThroughDesktop(address);
}

}  // namespace

// Joins the folder and the name, cleans the result, and accepts it only if it still lies below the
// folder. With the folder /opt/app, "help/a.chm" gives /opt/app/help/a.chm, while "../a.chm"
// cleans to /opt/a.chm and yields an empty path. Whether the file exists is left to the caller.
QString HelpFilePath() {
    const QString name = ProductInfo().HelpFile;
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return {};
    const QString folder = QDir::cleanPath(GetProgramFolder());
    const QString path = QDir::cleanPath(folder + u'/' + name);
    // The slash matters: without it, /opt/app2/a.chm would pass as being inside /opt/app.
    if (!path.startsWith(folder + u'/'))
        return {};
    return path;
}

THelpMenu::THelpMenu(QWidget* parent) : QMenu(parent) {
    setObjectName(QStringLiteral("HelpPopupMenu"));
    const TProductInfo& info = ProductInfo();

    mnuHelpTopics = AddItem(this, QStringLiteral("mnuHelpTopics"), QStringLiteral("&Help Topics"));
    mnuHelpTopics->setShortcut(QKeySequence(Qt::Key_F1));
    addSeparator();
    mnuWebSite = AddItem(this, QStringLiteral("mnuWebSite"),
                         info.ApplicationName + QStringLiteral(" On The Web"));
    mnuSupport =
        AddItem(this, QStringLiteral("mnuSupport"), QStringLiteral("Feedback and Support..."));
    addSeparator();
    mnuCheckUpdates =
        AddItem(this, QStringLiteral("mnuCheckUpdates"), QStringLiteral("Check for Updates..."));
    mnuAutoUpdate = addMenu(QStringLiteral("Auto Update"));
    mnuAutoUpdate->setObjectName(QStringLiteral("mnuAutoUpdate"));
    autoUpdateGroup_ = new QActionGroup(this);
    autoUpdateGroup_->setExclusive(true);
    // Keep these in the order of TAutoUpdate's values: AutoUpdate and SetAutoUpdate convert
    // between a position in the group and the enum by a plain cast.
    const std::pair<const char*, const char*> choices[] = {{"mnuNever", "Never"},
                                                           {"mnuEveryDay", "Every Day"},
                                                           {"mnuEveryWeek", "Every Week"},
                                                           {"mnuEveryMonth", "Every Month"}};
    for (const auto& [name, caption] : choices) {
        QAction* action =
            AddItem(mnuAutoUpdate, QString::fromLatin1(name), QString::fromLatin1(caption));
        action->setCheckable(true);
        autoUpdateGroup_->addAction(action);
    }
    // Has to follow the loop, since SetAutoUpdate ignores a choice while the group is still empty.
    SetAutoUpdate(TAutoUpdate::EveryDay);
    mnuPSPSeparator = addSeparator();
    mnuPSPTransfer = AddItem(this, QStringLiteral("mnuPSPTransfer"),
                             QStringLiteral("Transfer Video File Into PSP..."));
    mnuPSPSeparator->setVisible(info.ShowPSPMenuItem);
    mnuPSPTransfer->setVisible(info.ShowPSPMenuItem);
    addSeparator();
    mnuAbout =
        AddItem(this, QStringLiteral("mnuAbout"), QStringLiteral("&About ") + info.ApplicationName);

    // The address handlers read the product information at the click, whereas the captions above
    // keep what it held at construction.
    connect(mnuHelpTopics, &QAction::triggered, this, &THelpMenu::HelpTopicsClick);
    connect(mnuWebSite, &QAction::triggered, this, [] { OpenAddress(ProductInfo().WebSiteURL); });
    connect(mnuSupport, &QAction::triggered, this, [] { OpenAddress(ProductInfo().SupportURL); });
    connect(mnuCheckUpdates, &QAction::triggered, this, &THelpMenu::CheckForUpdatesClicked);
    connect(mnuPSPTransfer, &QAction::triggered, this, &THelpMenu::PSPTransferClick);
    connect(mnuAbout, &QAction::triggered, this, &THelpMenu::AboutClick);
}

// Returns the position of the checked action as the enum value, or EveryDay if none is checked.
TAutoUpdate THelpMenu::AutoUpdate() const {
    const QList<QAction*> items = autoUpdateGroup_->actions();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return static_cast<TAutoUpdate>(i);
    return TAutoUpdate::EveryDay;
}

// Checking one action unchecks the previous one through the exclusive group. A value outside the
// group's positions leaves the current choice alone.
void THelpMenu::SetAutoUpdate(TAutoUpdate choice) {
    const QList<QAction*> items = autoUpdateGroup_->actions();
    const auto index = static_cast<qsizetype>(choice);
    if (index >= 0 && index < items.size())
        items[index]->setChecked(true);
}

// HelpFilePath checks only where the path leads, so a missing file or a folder is ruled out here;
// either way nothing opens.
void THelpMenu::HelpTopicsClick() {
    const QString path = HelpFilePath();
    if (!path.isEmpty() && QFileInfo(path).isFile())
        OpenThroughDesktop(path);
}

void THelpMenu::PSPTransferClick() {
    // Only products that show the item open the window, however the action is triggered.
    if (mnuPSPTransfer->isVisible())
        ShowPSPVideoTransferForm(OwnerWindow());
}

void THelpMenu::AboutClick() {
    TAboutForm about(OwnerWindow());
    ShowModal(about);
}

// Gives the top-level window rather than the menu's direct parent, so dialogs centre on and block
// the whole window; null when the menu has no parent.
QWidget* THelpMenu::OwnerWindow() const {
    return parentWidget() ? parentWidget()->window() : nullptr;
}

}  // namespace reelcast

#pragma once

#include <QMenu>

#include "ui/formatbar/AutoUpdateSchedule.h"

class QActionGroup;

namespace reelcast {

// The format bar's Help menu: the help file, the web site and support address, the update
// check and its schedule, the PSP transfer window and the About box.
class THelpMenu : public QMenu {
    Q_OBJECT
  public:
    explicit THelpMenu(QWidget* parent);

    TAutoUpdate AutoUpdate() const;
    void SetAutoUpdate(TAutoUpdate choice);

    // Actions, by the names tests and the main window find them under.
    QAction* mnuHelpTopics;
    QAction* mnuWebSite;
    QAction* mnuSupport;
    QAction* mnuCheckUpdates;
    QMenu* mnuAutoUpdate;
    QAction* mnuPSPSeparator;
    QAction* mnuPSPTransfer;
    QAction* mnuAbout;

  signals:
    // "Check for Updates..." was chosen.
    void CheckForUpdatesClicked();

  private:
    void HelpTopicsClick();
    void PSPTransferClick();
    void AboutClick();
    // The window the menu's dialogs open over.
    QWidget* OwnerWindow() const;

    QActionGroup* autoUpdateGroup_;
};

// The help file named by the product information, inside the program folder; empty when there
// is none.
QString HelpFilePath();

}  // namespace reelcast

#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

namespace reelcast {

class TStagedUpdate;

// Shows the offers of update checks in the update wizard, modally over the main window, while it
// lives. When the user lets an update put its files in place, the main window is closed and the
// update is kept: its new program is started only once this one has saved its settings, so that
// it reads them as this one left them.
class TUpdatePresenter {
  public:
    explicit TUpdatePresenter(QWidget& mainWindow);
    // Stops any check still running and shows no more offers.
    ~TUpdatePresenter();
    TUpdatePresenter(const TUpdatePresenter&) = delete;
    TUpdatePresenter& operator=(const TUpdatePresenter&) = delete;

    // The update whose files are in place, once; empty when none was installed.
    std::unique_ptr<TStagedUpdate> TakeInstalledUpdate();

  private:
    QPointer<QWidget> mainWindow_;
    std::unique_ptr<TStagedUpdate> installed_;
};

// Starts the new program of an installed update. When it does not start, the previous files are
// put back and the user is told.
void StartInstalledVersion(TStagedUpdate& update);

}  // namespace reelcast

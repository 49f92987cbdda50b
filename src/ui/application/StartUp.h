#pragma once

#include <QString>
#include <functional>

class QApplication;
class QMainWindow;

namespace reelcast {

struct StartUpHooks {
    // Called once the main window is shown, before the message loop runs (tests close it here).
    std::function<void(QMainWindow&)> mainWindowShown;
};

// The program from its first data file to its exit code: -1 when the product information file is
// missing, otherwise 0 once the main window has closed and the settings are saved.
int RunStartUpSequence(QApplication& app, const StartUpHooks& hooks = {});

// ApplicationName + " v" + ApplicationVersion.
QString ApplicationTitle();

}  // namespace reelcast

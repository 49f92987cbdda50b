/*
 * Delivers each event inside a try block and reports what it catches through ShowException, the
 * same error box that start-up uses.
 */
#include "ui/application/Application.h"

#include "core/ProductInfo.h"
#include "core/ShellHelpers.h"

namespace reelcast {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(std::runtime_error(""));
    }
    // An event whose handler threw is reported as not handled.
    return false;
}

void ShowException(const std::exception& e) {
    ShowMessageBox(QString::fromUtf8(e.what()), ProductInfo().ApplicationName, mb::IconError);
}

}  // namespace reelcast

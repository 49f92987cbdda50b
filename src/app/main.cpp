/*
 * Reads the command line once before any window system is touched, and answers help or version
 * from a console-only path. Otherwise it builds the application, installs the desktop, and either
 * passes its files to a window already running or becomes the listening one. What happens once the
 * main window is up is left in a hook, which the start-up sequence is given along with the
 * application.
 */
#include <QCoreApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

#include "app/ProgramVersion.h"
#include "app/WindowCommandLine.h"
#include "ui/application/Application.h"
#include "ui/application/OneWindow.h"
#include "ui/application/QtDesktop.h"
#include "ui/application/StartUp.h"
#include "ui/mainwindow/MainForm.h"
#include "ui/session/DesktopBuses.h"
#include "ui/tasklist/NewTasks.h"

namespace {

// Help and version need no display, so they are answered before any window system is opened.
int Answer(int argc, char** argv, reelcast::TWindowRequest request) {
    QCoreApplication app(argc, argv);
    if (request == reelcast::TWindowRequest::Help) {
        std::fputs(reelcast::WindowUsage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    QString error;
    const QString line = reelcast::VersionLine(QStringLiteral("reelcast"), error);
    // An empty line means failure: the reason goes to standard error with status 1, so standard
    // output carries nothing but a real version.
    if (line.isEmpty()) {
        std::fprintf(stderr, "reelcast: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%s\n", line.toLocal8Bit().constData());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const reelcast::TWindowRequest request = reelcast::ParseWindowCommandLine(arguments);
    if (request == reelcast::TWindowRequest::Help || request == reelcast::TWindowRequest::Version)
        return Answer(argc, argv, request);

    reelcast::Application app(argc, argv);
    reelcast::QtDesktop desktop;
    reelcast::SetDesktop(&desktop);
    reelcast::StartUpHooks hooks;
    // One window a session: a second start hands its files to the first and ends.
    reelcast::TOneWindowServer oneWindow;
    // This run skips the socket entirely, so it neither gives files to an open window nor receives
    // any. The zero timer puts the close off until the event loop runs, after the hook has
    // returned.
    if (request == reelcast::TWindowRequest::QuitAfterStart) {
        hooks.mainWindowShown = [](QMainWindow& window) {
            QTimer::singleShot(0, &window, &QMainWindow::close);
        };
    } else {
        const QString socket = reelcast::OneWindowSocketPath();
        // Asked before listening: when another window takes the files, this process ends with
        // status 0 and shows nothing. The arguments come from Qt here, after app has taken out the
        // options it recognises.
        if (reelcast::HandFilesToRunningWindow(
                socket, reelcast::CommandLineFiles(QCoreApplication::arguments())))
            return 0;
        // Without the socket the window still opens; it only does not take others' files.
        static_cast<void>(oneWindow.Listen(socket));
        // Captured by reference, which holds because oneWindow lives in main until after the
        // sequence returns. The cast gives null for a window that is not a TMainForm.
        hooks.mainWindowShown = [&oneWindow](QMainWindow& window) {
            oneWindow.DeliverTo(qobject_cast<reelcast::TMainForm*>(&window));
        };
    }
    reelcast::SetDesktopBuses(reelcast::MachineBuses);
    const int code = reelcast::RunStartUpSequence(app, hooks);
    // desktop is a local of main, so the shared pointer is cleared before it goes.
    reelcast::SetDesktop(nullptr);
    return code;
}

/*
 * Decides from the window program's arguments whether it runs, quits after its start, or answers
 * with help or the version. Other arguments are passed over without an error.
 */
#include "app/WindowCommandLine.h"

namespace reelcast {

TWindowRequest ParseWindowCommandLine(const QStringList& arguments) {
    TWindowRequest request = TWindowRequest::Run;
    // Starts at 1 because the list begins with the program's name here, unlike the one
    // ParseCommandLine gets.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == u"--")
            break;  // what follows are file names, whatever they look like
        // Help and version are answered whatever else the line holds.
        if (a == u"-h" || a == u"--help")
            return TWindowRequest::Help;
        if (a == u"--version")
            return TWindowRequest::Version;
        // Does not return, so that a later --help or --version still wins: "--quit-after-start
        // --help" gives Help.
        if (a == u"--quit-after-start")
            request = TWindowRequest::QuitAfterStart;
    }
    return request;
}

QString WindowUsage() {
    return QStringLiteral(
        "Usage: reelcast [FILE...]\n"
        "       reelcast --help | --version\n"
        "\n"
        "Opens the Reelcast window, a video converter; the FILEs are opened as tasks.\n"
        "\n"
        "  --quit-after-start   starts, shows the main window and closes it again at once,\n"
        "                       as a check that the program starts\n"
        "  -h, --help           this text\n"
        "  --version            the version\n"
        "\n"
        "reelcast-cli converts the same way without windows (reelcast-cli --help).\n");
}

}  // namespace reelcast

/*
 * Holds the process-wide desktop pointer and the console fallback, which answers message boxes
 * without waiting for anyone; SetDesktop(nullptr) brings the fallback back.
 */
#include "core/Desktop.h"

#include <QElapsedTimer>
#include <cstdio>

namespace reelcast {

namespace {
Desktop* g_desktop = nullptr;
}

int ConsoleDesktop::MessageBox(const QString& text, const QString& caption, unsigned flags) {
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
    // YesNo with IconQuestion is 0x24; the mask leaves 0x04, so IdNo.
    switch (flags & mb::ButtonsMask) {
        case mb::YesNo:
        case mb::YesNoCancel:
            return mb::IdNo;
        case mb::OkCancel:
            return mb::IdCancel;
        default:
            return mb::IdOk;
    }
}

// Counts from its own first call, so only differences mean anything.
qint64 Desktop::TickCount() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

Desktop& GetDesktop() {
    static ConsoleDesktop console;
    return g_desktop ? *g_desktop : console;
}

void SetDesktop(Desktop* desktop) {
    g_desktop = desktop;
}

}  // namespace reelcast

/*
 * Holds one replaceable function that supplies the buses, so callers ask through DesktopBuses
 * without knowing where they come from.
 */
#include "ui/session/DesktopBuses.h"

#include <QFileInfo>

namespace reelcast {

namespace {

// Built on first use, so a source can be set even during static initialisation.
std::function<TDesktopBuses()>& Source() {
    static std::function<TDesktopBuses()> source;
    return source;
}

}  // namespace

TDesktopBuses DesktopBuses() {
    return Source() ? Source()() : TDesktopBuses{};
}

void SetDesktopBuses(std::function<TDesktopBuses()> source) {
    Source() = std::move(source);
}

TDesktopBuses MachineBuses() {
    return {QDBusConnection::systemBus(), QDBusConnection::sessionBus(), RunsSandboxed()};
}

bool RunsSandboxed() {
    return !qEnvironmentVariableIsEmpty("FLATPAK_ID") ||
           QFileInfo::exists(QStringLiteral("/.flatpak-info"));
}

}  // namespace reelcast

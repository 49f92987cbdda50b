#pragma once

#include <QDBusConnection>
#include <functional>
#include <optional>

namespace reelcast {

// The message buses the program reaches the desktop's services through: logind on the system
// bus, notifications and the portals on the user's session bus.
struct TDesktopBuses {
    std::optional<QDBusConnection> System;
    std::optional<QDBusConnection> Session;
    // Inside a sandbox (Flatpak) the portal stands in for logind.
    bool Sandboxed = false;
};

// The buses in use, asked of the source at each use. Until SetDesktopBuses names a source there
// are none, so tests never reach the machine's buses.
TDesktopBuses DesktopBuses();
void SetDesktopBuses(std::function<TDesktopBuses()> source);

// The machine's buses, connected when first asked for.
TDesktopBuses MachineBuses();

// Whether the program runs inside a Flatpak sandbox.
[[nodiscard]] bool RunsSandboxed();

}  // namespace reelcast

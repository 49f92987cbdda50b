#pragma once

#include <QDBusConnection>

namespace reelcast {

// What logind answered when asked to power the computer off.
enum class TPowerOffResult {
    Requested,   // PowerOff was called and accepted
    NotAllowed,  // CanPowerOff said "no" (or anything but "yes" and "challenge"): nothing asked
    NoLogind,    // no logind on the bus, or it did not answer
    Refused,     // PowerOff itself failed (the user turned the authentication down)
};

// Asks logind (org.freedesktop.login1) on bus to power off, the normal way: only when
// CanPowerOff answers "yes" or "challenge" (the desktop may then ask the user to authenticate),
// never forced past inhibitors.
TPowerOffResult PowerOffThroughLogind(const QDBusConnection& bus);

}  // namespace reelcast

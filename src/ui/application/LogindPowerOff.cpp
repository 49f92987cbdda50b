#include "ui/application/LogindPowerOff.h"

#include <QDBusInterface>
#include <QDBusReply>

namespace reelcast {

namespace {
constexpr int kAuthenticationMs = 120000;
}  // namespace

TPowerOffResult PowerOffThroughLogind(const QDBusConnection& bus) {
    if (!bus.isConnected())
        return TPowerOffResult::NoLogind;
    QDBusInterface logind(QStringLiteral("org.freedesktop.login1"),
                          QStringLiteral("/org/freedesktop/login1"),
                          QStringLiteral("org.freedesktop.login1.Manager"), bus);
    if (!logind.isValid())
        return TPowerOffResult::NoLogind;
    const QDBusReply<QString> can = logind.call(QStringLiteral("CanPowerOff"));
    if (!can.isValid())
        return TPowerOffResult::NoLogind;
    if (can.value() != QStringLiteral("yes") && can.value() != QStringLiteral("challenge"))
        return TPowerOffResult::NotAllowed;
    // Interactive, so that a "challenge" can be met by the user authenticating; the windows keep
    // drawing meanwhile, and the user has time to type a password.
    logind.setTimeout(kAuthenticationMs);
    const QDBusReply<void> reply =
        logind.call(QDBus::BlockWithGui, QStringLiteral("PowerOff"), true);
    return reply.isValid() ? TPowerOffResult::Requested : TPowerOffResult::Refused;
}

}  // namespace reelcast

/*
 * Asks for a sleep inhibitor with one asynchronous D-Bus call and keeps what comes back until
 * destruction. The constructor picks bus and service by the sandbox flag; the call's watcher then
 * runs LogindAnswered or PortalAnswered, which stores the grant and emits Answered. The two grants
 * end differently: logind's descriptor closes with its member, while the portal's request needs an
 * explicit Close, so the destructor deals with the portal alone.
 */
#include "ui/session/SleepInhibitor.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

namespace reelcast {

namespace {

Q_LOGGING_CATEGORY(lcInhibit, "reelcast.inhibit")

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
constexpr unsigned kPortalSuspend = 4;
constexpr unsigned kPortalIdle = 8;
// An answer later than this is no answer: the batch goes on without it.
constexpr int kAnswerMs = 10000;

// An empty path means that no request was granted, which is the usual case on the logind route.
void ClosePortalRequest(const QDBusConnection& bus, const QDBusObjectPath& request) {
    if (request.path().isEmpty())
        return;
    const QDBusMessage close = QDBusMessage::createMethodCall(
        kPortal, request.path(), QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Close"));
    // Nothing waits for the answer: an inhibitor the portal no longer has is released anyway.
    if (!bus.send(close))
        qCInfo(lcInhibit) << "the portal's inhibitor could not be closed";
}

}  // namespace

TSleepInhibitor::TSleepInhibitor(const TDesktopBuses& buses, const QString& why, QObject* parent)
    : QObject(parent) {
    const std::optional<QDBusConnection>& bus = buses.Sandboxed ? buses.Session : buses.System;
    if (!bus || !bus->isConnected()) {
        qCInfo(lcInhibit) << "no bus to ask for a sleep inhibitor; the machine may sleep";
        // Queued, because a direct emit inside the constructor would come before the caller could
        // connect to the signal.
        QMetaObject::invokeMethod(this, &TSleepInhibitor::Answered, Qt::QueuedConnection);
        return;
    }
    bus_ = *bus;
    if (buses.Sandboxed)
        AskPortal(*bus, why);
    else
        AskLogind(*bus, why);
}

TSleepInhibitor::~TSleepInhibitor() {
    if (bus_)
        ClosePortalRequest(*bus_, request_);
    // A portal request still on its way is closed when it comes; logind's descriptor, dropped
    // unread with its answer, ends that inhibitor by itself.
    for (QDBusPendingCallWatcher* pending : findChildren<QDBusPendingCallWatcher*>()) {
        // The tag picks out portal calls. The list is a copy, so taking watchers away from this
        // object does not upset the loop.
        if (!pending->property("portal").toBool() || !bus_)
            continue;
        pending->disconnect(this);
        // As a child of this object the watcher would be deleted with it and the late answer lost,
        // so the application object takes it over.
        pending->setParent(QCoreApplication::instance());
        // The lambda runs after bus_ is gone, so it needs a connection of its own.
        const QDBusConnection bus = *bus_;
        connect(pending, &QDBusPendingCallWatcher::finished, pending,
                [bus](QDBusPendingCallWatcher* call) {
                    const QDBusPendingReply<QDBusObjectPath> reply = *call;
                    if (reply.isValid())
                        ClosePortalRequest(bus, reply.value());
                    call->deleteLater();
                });
    }
}

bool TSleepInhibitor::Held() const {
    return lock_.isValid() || !request_.path().isEmpty();
}

void TSleepInhibitor::AskLogind(const QDBusConnection& bus, const QString& why) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kLogind, QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QCoreApplication::applicationName() << why
         << QStringLiteral("block");
    // When kAnswerMs (10 seconds) runs out the call finishes with an error, so Answered is emitted
    // in that case too.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &TSleepInhibitor::LogindAnswered);
}

void TSleepInhibitor::AskPortal(const QDBusConnection& bus, const QString& why) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    // The flags go out as 4 | 8 = 12 and must stay unsigned: the portal takes a uint32 there, and
    // an int would change the call's signature.
    call << QString() << (kPortalSuspend | kPortalIdle)
         << QVariantMap{{QStringLiteral("reason"), why}};
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerMs), this);
    watcher->setProperty("portal", true);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &TSleepInhibitor::PortalAnswered);
}

void TSleepInhibitor::LogindAnswered(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
    call->deleteLater();
    // Storing the value keeps the descriptor open after the reply and its watcher are gone.
    if (reply.isValid() && reply.value().isValid())
        lock_ = reply.value();
    else
        qCInfo(lcInhibit) << "logind gave no sleep inhibitor:" << reply.error().message();
    // Emitted last, so that a receiver asking Held() sees the outcome.
    emit Answered();
}

void TSleepInhibitor::PortalAnswered(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    // The watcher stays a child until the event loop deletes it; a destructor running before then
    // would otherwise close the same request twice.
    call->setProperty("portal", false);  // answered: nothing is left to close when it goes
    call->deleteLater();
    if (reply.isValid())
        request_ = reply.value();
    else
        qCInfo(lcInhibit) << "the portal gave no sleep inhibitor:" << reply.error().message();
    emit Answered();
}

}  // namespace reelcast

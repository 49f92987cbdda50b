#pragma once

#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <memory>

#include "ui/session/DesktopBuses.h"

class QDBusPendingCallWatcher;

namespace reelcast {

// Keeps the machine from sleeping and the screen from idling while it lives: logind's "sleep:idle"
// block inhibitor on the system bus (the descriptor it hands back is held until the end), or,
// inside a sandbox, the desktop portal's inhibitor on the session bus (closed at the end). The
// request is made without waiting; without a bus or a service nothing is held and a line says so.
class TSleepInhibitor : public QObject {
    Q_OBJECT
  public:
    TSleepInhibitor(const TDesktopBuses& buses, const QString& why, QObject* parent = nullptr);
    // Lets go of what is held, or of what the pending request brings.
    ~TSleepInhibitor() override;

    // Whether the inhibitor has been granted and is held.
    [[nodiscard]] bool Held() const;

  signals:
    // The request was answered: granted (Held()) or not.
    void Answered();

  private:
    void AskLogind(const QDBusConnection& bus, const QString& why);
    void AskPortal(const QDBusConnection& bus, const QString& why);
    void LogindAnswered(QDBusPendingCallWatcher* call);
    void PortalAnswered(QDBusPendingCallWatcher* call);

    std::optional<QDBusConnection> bus_;
    QDBusUnixFileDescriptor lock_;  // logind's: held while open
    QDBusObjectPath request_;       // the portal's: held until closed
};

}  // namespace reelcast

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "ui/session/DesktopBuses.h"

class QDBusPendingCallWatcher;

namespace reelcast {

class TBatchSummary;

// What the notice at the end of a batch says: a summary line and the body.
struct TBatchNoticeText {
    QString Summary;
    QString Body;
};

// "3 files converted" or "2 converted, 1 failed", with the failed tasks and their reasons.
TBatchNoticeText BatchNoticeText(const TBatchSummary& summary);

// One desktop notification (org.freedesktop.Notifications on the session bus) at the end of a
// batch, with an action that opens the folder of the files made. It lives until the desktop
// closes the notification or its action is taken; without a bus or a notification service it
// shows nothing, says so on a line, and goes.
class TBatchNotice : public QObject {
    Q_OBJECT
  public:
    // Sends the notice; the object belongs to parent (the application) and deletes itself.
    static TBatchNotice* Send(const TDesktopBuses& buses, const TBatchNoticeText& text,
                              const QString& folder, QObject* parent);

    // The notification's number once the service has answered; 0 before.
    unsigned Id() const { return id_; }

  signals:
    // The service answered: shown (Id() set) or not.
    void Answered();

  private:
    TBatchNotice(const QDBusConnection& bus, const QString& folder, QObject* parent);
    void Notify(const TBatchNoticeText& text);
    void NotifyAnswered(QDBusPendingCallWatcher* call);
    Q_SLOT void ActionInvoked(uint id, const QString& key);
    Q_SLOT void NotificationClosed(uint id, uint reason);
    void Forget();

    QDBusConnection bus_;
    QString folder_;
    unsigned id_ = 0;
};

}  // namespace reelcast

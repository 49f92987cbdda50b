/*
 * Tells the user through the desktop's notification service how a batch ended, and opens the
 * output folder when asked. BatchNoticeText words the message; Send creates a notice, which
 * subscribes to the service's signals and then makes the call without waiting. The answer brings
 * the number that later signals are matched against. Each notice ends itself through Forget: when
 * the call fails, when there is no folder to open, or when the user acts on it or it closes.
 */
#include "ui/session/BatchNotice.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QVariantMap>

#include "engine/BatchSummary.h"
#include "ui/base/Messages.h"

namespace reelcast {

namespace {

Q_LOGGING_CATEGORY(lcNotice, "reelcast.notice")

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kOpenFolder = QStringLiteral("open-folder");
// A notice names a few files; the rest are counted.
constexpr int kNamesShown = 5;
// How long to wait for the service to answer the call, not how long the notice stays on screen.
constexpr int kAnswerMs = 10000;

// Names in a line, the first few of them; servers may read markup, so it is escaped.
QString NameList(const QStringList& names) {
    QStringList shown = names.mid(0, kNamesShown);
    for (QString& name : shown)
        name = name.toHtmlEscaped();
    QString line = shown.join(QStringLiteral(", "));
    // Seven names give the first five followed by "and 2 more".
    if (names.size() > kNamesShown)
        line += QStringLiteral(" and %1 more").arg(names.size() - kNamesShown);
    return line;
}

}  // namespace

// When nothing failed or was stopped, the summary is a plain count, such as "1 file converted" or
// "3 files converted"; otherwise it is the batch's own counts text. The body has a line for
// converted files and one for failed ones, each left out when it has no names.
TBatchNoticeText BatchNoticeText(const TBatchSummary& summary) {
    TBatchNoticeText text;
    const int converted = summary.Converted();
    text.Summary = summary.Failed().empty() && summary.Stopped() == 0
                       ? QStringLiteral("%1 %2 converted")
                             .arg(converted)
                             .arg(converted == 1 ? QStringLiteral("file") : QStringLiteral("files"))
                       : summary.CountsText();
    QStringList lines;
    QStringList made;
    for (const QString& output : summary.Outputs())
        made << QFileInfo(output).fileName();
    if (!made.isEmpty())
        lines << QStringLiteral("Converted: ") + NameList(made);
    QStringList failed;
    // The reason is joined to the name here, so NameList escapes it as well.
    for (const TBatchSummary::TFailedTask& task : summary.Failed())
        failed << QStringLiteral("%1 (%2)").arg(QFileInfo(task.Name).fileName(), task.Reason);
    if (!failed.isEmpty())
        lines << QStringLiteral("Failed: ") + NameList(failed);
    text.Body = lines.join(u'\n');
    return text;
}

// Returns null when there is no connected session bus. Otherwise the notice deletes itself when it
// is done, so the caller must not count on the pointer staying valid.
TBatchNotice* TBatchNotice::Send(const TDesktopBuses& buses, const TBatchNoticeText& text,
                                 const QString& folder, QObject* parent) {
    if (!buses.Session || !buses.Session->isConnected()) {
        qCInfo(lcNotice) << "no session bus for a notification:" << text.Summary;
        return nullptr;
    }
    auto* notice = new TBatchNotice(*buses.Session, folder, parent);
    notice->Notify(text);
    return notice;
}

// Subscribing comes before Notify, so the notice is already listening when the service learns of
// it. A failure here is only logged and the message is still sent.
TBatchNotice::TBatchNotice(const QDBusConnection& bus, const QString& folder, QObject* parent)
    : QObject(parent), bus_(bus), folder_(folder) {
    const QString interface = kService;
    // The service's signals reach every client; each notice picks its own by number.
    if (!bus_.connect(kService, kPath, interface, QStringLiteral("ActionInvoked"), this,
                      SLOT(ActionInvoked(uint, QString))) ||
        !bus_.connect(kService, kPath, interface, QStringLiteral("NotificationClosed"), this,
                      SLOT(NotificationClosed(uint, uint))))
        qCInfo(lcNotice) << "the notification's answers cannot be heard";
}

void TBatchNotice::Notify(const TBatchNoticeText& text) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QStringList actions;
    // Actions are pairs of key and label. "default" is the key for a click on the notice itself,
    // so the click and the button both open the folder. Without a folder no action is offered.
    if (!folder_.isEmpty())
        actions << QStringLiteral("default") << QStringLiteral("Open Folder") << kOpenFolder
                << QStringLiteral("Open Folder");
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("reelcast")},
                            {QStringLiteral("category"), QStringLiteral("transfer.complete")}};
    // The order and types are those of the service's Notify method: the unsigned 0 replaces no
    // earlier notice, and -1 leaves the display time to the server.
    call << QStringLiteral("Reelcast") << 0u << QStringLiteral("reelcast") << text.Summary
         << text.Body << actions << hints << -1;
    // As a child of the notice, the watcher goes with it, so no answer can reach a deleted object.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kAnswerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &TBatchNotice::NotifyAnswered);
}

// Answered is emitted once whether the call worked or not. After a success with a folder the
// notice lives on, waiting for the user.
void TBatchNotice::NotifyAnswered(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<uint> reply = *call;
    call->deleteLater();
    // Zero is what id_ holds before an answer, so it cannot serve as a notice's number.
    if (reply.isValid() && reply.value() != 0) {
        id_ = reply.value();
        emit Answered();
        if (folder_.isEmpty())
            Forget();  // nothing to open: nothing to wait for
        return;
    }
    qCInfo(lcNotice) << "no notification was shown:" << reply.error().message();
    emit Answered();
    Forget();
}

// Signals about other programs' notices arrive here too and are dropped by number. For this notice
// any action ends the wait, but only the two known keys open the folder.
void TBatchNotice::ActionInvoked(uint id, const QString& key) {
    if (id_ == 0 || id != id_)
        return;
    if (key == kOpenFolder || key == QStringLiteral("default"))
        OpenThroughDesktop(folder_);
    Forget();
}

// The second argument, the reason for closing, makes no difference here.
void TBatchNotice::NotificationClosed(uint id, uint) {
    if (id_ != 0 && id == id_)
        Forget();
}

// Disconnecting first keeps further signals, such as the close that may follow an action, from
// arriving before the deletion. That is deferred because this runs inside the notice's own slots.
void TBatchNotice::Forget() {
    static_cast<void>(bus_.disconnect(kService, kPath, kService, QStringLiteral("ActionInvoked"),
                                      this, SLOT(ActionInvoked(uint, QString))));
    static_cast<void>(bus_.disconnect(kService, kPath, kService,
                                      QStringLiteral("NotificationClosed"), this,
                                      SLOT(NotificationClosed(uint, uint))));
    deleteLater();
}

}  // namespace reelcast

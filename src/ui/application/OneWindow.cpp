#include "ui/application/OneWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>

#include "ui/mainwindow/MainForm.h"
#include "ui/mainwindow/TaskCommands.h"

namespace reelcast {

namespace {

const QByteArray kHeader = QByteArrayLiteral("REELCAST-FILES 1\n");
const QByteArray kTaken = QByteArrayLiteral("TAKEN\n");
// Bounds of what a start may send: a file manager's selection, never the machine's memory.
constexpr qsizetype kMostMessageBytes = 1 << 20;
constexpr int kMostFiles = 10000;
constexpr qsizetype kMostPathBytes = 4096;
constexpr int kReadMs = 5000;
constexpr int kBusyRetryMs = 300;

// A path line: absolute, with no control characters.
bool PlainPath(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    return std::none_of(path.begin(), path.end(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

}  // namespace

QString OneWindowSocketPath() {
    // The runtime folder is the user's own (Qt checks its owner and mode, and makes a private
    // one when the session names none).
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/reelcast-window");
}

QByteArray OneWindowMessage(const QStringList& files) {
    QByteArray message = kHeader;
    for (const QString& file : files)
        message += file.toUtf8() + '\n';
    return message + '\n';
}

bool HandFilesToRunningWindow(const QString& socketPath, const QStringList& files, int waitMs) {
    if (socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(waitMs))
        return false;
    const QByteArray message = OneWindowMessage(files);
    if (socket.write(message) != message.size())
        return false;
    QByteArray answer;
    while (answer.size() < kTaken.size()) {
        if (!socket.waitForReadyRead(waitMs))
            break;
        answer += socket.read(kTaken.size() - answer.size());
    }
    return answer == kTaken;
}

TOneWindowServer::TOneWindowServer(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), retry_(new QTimer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TOneWindowServer::Accept);
    retry_->setSingleShot(true);
    retry_->setInterval(kBusyRetryMs);
    connect(retry_, &QTimer::timeout, this, &TOneWindowServer::Deliver);
}

TOneWindowServer::~TOneWindowServer() {
    server_->close();  // removes the socket file
}

bool TOneWindowServer::Listen(const QString& socketPath) {
    if (socketPath.isEmpty())
        return false;
    // Qt puts a socket with access options in place by renaming it over whatever is there, so
    // the place is looked at first. Someone answering there is the running window; nobody
    // answering, a crashed start's leftover.
    if (QFileInfo::exists(socketPath) || QFileInfo(socketPath).isSymLink()) {
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        if (probe.waitForConnected(1000))
            return false;
        if (!QLocalServer::removeServer(socketPath))
            return false;
    }
    return server_->listen(socketPath);
}

void TOneWindowServer::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        // A start that says nothing is not waited for.
        auto* limit = new QTimer(socket);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, socket, &QLocalSocket::abort);
        limit->start(kReadMs);
    }
}

void TOneWindowServer::Read(QLocalSocket* socket) {
    QByteArray buffer = socket->property("received").toByteArray();
    buffer += socket->read(kMostMessageBytes + 1 - buffer.size());
    if (buffer.size() > kMostMessageBytes ||
        !(buffer.startsWith(kHeader) || kHeader.startsWith(buffer))) {
        socket->abort();
        return;
    }
    // The first empty line ends the message: no path is empty.
    const QByteArray body = buffer.mid(kHeader.size());
    if (body != "\n" && !body.endsWith("\n\n")) {
        socket->setProperty("received", buffer);
        return;  // more to come
    }
    QList<QByteArray> lines = body.chopped(1).split('\n');
    lines.removeLast();  // what follows the last path's end of line
    QStringList files;
    for (const QByteArray& line : lines) {
        const QString path = QString::fromUtf8(line);
        if (line.size() > kMostPathBytes || files.size() >= kMostFiles || !PlainPath(path) ||
            path.toUtf8() != line) {
            socket->abort();
            return;
        }
        if (QFileInfo(path).isFile())
            files << QDir::cleanPath(path);
    }
    socket->setProperty("received", QByteArray());
    socket->write(kTaken);
    socket->disconnectFromServer();
    pending_ += files;
    raise_ = true;
    emit FilesArrived(files);
    // From the event loop, not from inside the socket's signal: adding files shows a window of
    // its own, and the socket goes meanwhile.
    QMetaObject::invokeMethod(this, &TOneWindowServer::Deliver, Qt::QueuedConnection);
}

void TOneWindowServer::DeliverTo(TMainForm* window) {
    window_ = window;
    Deliver();
}

void TOneWindowServer::Deliver() {
    if (!window_ || !raise_)
        return;
    // A dialog open in the window (the files being read, a question) finishes first.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        retry_->start();
        return;
    }
    raise_ = false;
    window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (!pending_.isEmpty())
        window_->Commands()->AddPaths(std::exchange(pending_, {}));
}

}  // namespace reelcast

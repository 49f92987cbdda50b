/*
 * Answers HTTP requests on loopback from a table of prepared responses, so download code can be
 * tested without a network. A listener living on the server's own thread wraps each accepted
 * socket in a Connection, which collects the request head, looks its path up and writes the answer
 * at once, in timed pieces or not at all. The table and the request counts are shared between the
 * test's thread and the server's under one mutex; connections are counted by an atomic.
 */
#include "support/HttpTestServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace reelcast::test {

namespace {

QByteArray ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

// Serves one connection: reads the request head, then answers from the server's table.
class Connection : public QObject {
  public:
    // The socket is both parent and data source, so deleting it after the disconnect also deletes
    // this object and its timer.
    Connection(QTcpSocket* socket, HttpTestServer& server)
        : QObject(socket), socket_(socket), server_(server) {
        connect(socket, &QTcpSocket::readyRead, this, [this] { Read(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

  private:
    void Read() {
        if (answered_)
            return;
        // The head may arrive in several pieces, so it is gathered until the blank line that ends
        // it; whatever follows is ignored.
        head_ += socket_->readAll();
        const qsizetype end = head_.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        answered_ = true;
        // "GET /clip.avi HTTP/1.1" splits into three parts, the second being the path, query
        // included.
        const QList<QByteArray> requestLine = head_.left(head_.indexOf("\r\n")).split(' ');
        const QByteArray path = requestLine.size() >= 2 ? requestLine[1] : QByteArray("/");
        response_ = server_.Lookup(path);
        // Looked up and therefore counted, but left open without a byte sent.
        if (response_.hang)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response_.status) + ' ' +
                          ReasonPhrase(response_.status) + "\r\n";
        const qint64 size =
            response_.announcedSize >= 0 ? response_.announcedSize : response_.body.size();
        head += "Content-Length: " + QByteArray::number(size) + "\r\n";
        head += "Content-Type: application/octet-stream\r\n";
        if (!response_.location.isEmpty())
            head += "Location: " + response_.location + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket_->write(head);
        if (response_.chunkDelayMs <= 0 || response_.chunkSize <= 0) {
            socket_->write(response_.body);
            socket_->disconnectFromHost();
            return;
        }
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            if (socket_->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            // mid() stops at the end of the body: 10 bytes in chunks of 4 go out as 4, 4 and 2,
            // with sent_ ending at 12.
            socket_->write(response_.body.mid(sent_, response_.chunkSize));
            sent_ += response_.chunkSize;
            if (sent_ >= response_.body.size()) {
                timer->stop();
                socket_->disconnectFromHost();
            }
        });
        timer->start(response_.chunkDelayMs);
    }

    QTcpSocket* socket_;
    HttpTestServer& server_;
    QByteArray head_;
    bool answered_ = false;
    HttpResponse response_;
    qint64 sent_ = 0;
};

class Listener : public QTcpServer {
  public:
    explicit Listener(HttpTestServer& server) : server_(server) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                server_.CountConnection();
                new Connection(socket, server_);  // owned by the socket
            }
        });
    }

  private:
    HttpTestServer& server_;
};

}  // namespace

HttpTestServer::HttpTestServer() {
    thread_.start();
    auto* listener = new Listener(*this);  // deleted on its thread when that ends
    // Moved before it listens, so that its sockets and their signals belong to the server's
    // thread.
    listener->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, listener, &QObject::deleteLater);
    // Blocks until the listener is bound, so port_ is set before the constructor returns and Url()
    // can be used at once; it stays 0 if listening fails.
    QMetaObject::invokeMethod(
        listener,
        [this, listener] {
            if (listener->listen(QHostAddress::LocalHost, 0))
                port_ = listener->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

HttpTestServer::~HttpTestServer() {
    // Waits for the thread to end before the mutex and the tables it uses are destroyed.
    thread_.quit();
    thread_.wait();
}

void HttpTestServer::Set(const QByteArray& path, HttpResponse response) {
    const std::lock_guard lock(mutex_);
    responses_[path] = std::move(response);
}

QUrl HttpTestServer::Url(const QByteArray& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QString::fromLatin1(path)));
}

int HttpTestServer::Requests(const QByteArray& path) const {
    const std::lock_guard lock(mutex_);
    return requests_.value(path);
}

HttpResponse HttpTestServer::Lookup(const QByteArray& path) {
    const std::lock_guard lock(mutex_);
    // Unknown paths are counted too.
    ++requests_[path];
    const auto it = responses_.constFind(path);
    if (it == responses_.constEnd())
        return HttpResponse::Status(404, "not found");
    return *it;
}

quint16 UnusedLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace reelcast::test

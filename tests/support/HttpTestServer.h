#pragma once

#include <QByteArray>
#include <QMap>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <memory>
#include <mutex>

namespace reelcast::test {

// What the server answers for one path.
struct HttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray location;        // sent as "Location" (redirects)
    qint64 announcedSize = -1;  // "Content-Length" when it should differ from the body's size
    int chunkSize = 0;          // with chunkDelayMs: the body trickles out in pieces
    int chunkDelayMs = 0;
    bool hang = false;  // accept the request and never answer

    static HttpResponse Ok(QByteArray body) {
        HttpResponse r;
        r.body = std::move(body);
        return r;
    }
    static HttpResponse Status(int status, QByteArray body) {
        HttpResponse r = Ok(std::move(body));
        r.status = status;
        return r;
    }
    static HttpResponse Redirect(QByteArray location) {
        HttpResponse r = Status(302, {});
        r.location = std::move(location);
        return r;
    }
    static HttpResponse Slow(QByteArray body, int chunkSize, int chunkDelayMs) {
        HttpResponse r = Ok(std::move(body));
        r.chunkSize = chunkSize;
        r.chunkDelayMs = chunkDelayMs;
        return r;
    }
    static HttpResponse Hang() {
        HttpResponse r;
        r.hang = true;
        return r;
    }
};

// A small HTTP/1.1 server on 127.0.0.1 at a port the system picks, on a thread of its own so that
// it answers whatever the test's thread is doing. Unknown paths answer 404.
class HttpTestServer {
  public:
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    void Set(const QByteArray& path, HttpResponse response);
    QUrl Url(const QByteArray& path) const;
    quint16 Port() const { return port_; }
    // How many requests for path arrived.
    int Requests(const QByteArray& path) const;
    // How many connections were made, whatever they asked for, if anything.
    int Connections() const { return connections_; }

    // Used by the server's thread.
    HttpResponse Lookup(const QByteArray& path);
    void CountConnection() { ++connections_; }

  private:
    QThread thread_;
    quint16 port_ = 0;
    mutable std::mutex mutex_;
    QMap<QByteArray, HttpResponse> responses_;
    QMap<QByteArray, int> requests_;
    std::atomic<int> connections_{0};
};

// A loopback port on which nothing listens.
quint16 UnusedLoopbackPort();

}  // namespace reelcast::test

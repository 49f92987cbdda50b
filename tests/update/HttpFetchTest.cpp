#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>

#include "support/HttpTestServer.h"
#include "update/HttpFetch.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

TFetchResult Fetch(const QUrl& url, const TFetchLimits& limits) {
    QBuffer sink;
    EXPECT_TRUE(sink.open(QIODevice::WriteOnly));
    return HttpFetch(url, sink, limits);
}

TFetchLimits Limits() {
    TFetchLimits limits;
    limits.MaxBytes = 1 << 20;
    limits.InactivityMs = 10000;
    return limits;
}

}  // namespace

// A refused redirect is reported as one, with where it pointed, in printable words and without a
// password; never as the redirect's own status.
TEST(HttpFetchTest, RefusedRedirectsSayWhereTheyPointed) {
    HttpTestServer server;
    const struct {
        const char* name;
        QByteArray location;
        const char* shown;  // in the message; nullptr when the redirect names no address
    } cases[] = {
        {"plain http elsewhere", "http://www.reelcast.org/p.tar.gz",
         "\"http://www.reelcast.org/p.tar.gz\""},
        {"file", "file:///etc/passwd", "\"file:///etc/passwd\""},
        {"ftp", "ftp://files.example/p.tar.gz", "\"ftp://files.example/p.tar.gz\""},
        {"script", "javascript:alert(1)", "\"javascript:alert(1)\""},
        {"password", "http://user:secret@127.0.0.1/p", "\"http://user@127.0.0.1/p\""},
        {"malformed", "http://[::1", "\"http://[::1\""},
        {"control characters", "gopher://a/\x01\x7f", "\"gopher://a/%01%7F\""},
        {"no address", "", nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray path = "/moved" + QByteArray::number(n++);
        server.Set(path, HttpResponse::Redirect(c.location));
        const TFetchResult result = Fetch(server.Url(path), Limits());
        EXPECT_EQ(result.Status, TFetchStatus::AddressRefused);
        EXPECT_TRUE(result.Error.contains("the redirect was refused"))
            << result.Error.toStdString();
        EXPECT_FALSE(result.Error.contains("answered")) << result.Error.toStdString();
        EXPECT_FALSE(result.Error.contains("secret")) << result.Error.toStdString();
        if (c.shown)
            EXPECT_TRUE(result.Error.contains(QLatin1String(c.shown)))
                << result.Error.toStdString();
        else
            EXPECT_TRUE(result.Error.contains("without naming an address"))
                << result.Error.toStdString();
        for (const QChar ch : result.Error)
            EXPECT_TRUE(ch.isPrint()) << result.Error.toStdString();
    }
}

// A body that trickles in, each piece well within the inactivity time-out, still ends at the
// overall limit, with words that say so.
TEST(HttpFetchTest, ATrickleEndsAtTheOverallLimit) {
    HttpTestServer server;
    server.Set("/trickle", HttpResponse::Slow(QByteArray(4096, 'x'), 1, 100));
    TFetchLimits limits = Limits();
    limits.TotalMs = 1000;
    QElapsedTimer clock;
    clock.start();
    const TFetchResult result = Fetch(server.Url("/trickle"), limits);
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_EQ(result.Status, TFetchStatus::TimedOut);
    EXPECT_TRUE(result.Error.contains("did not finish within 1 second;"))
        << result.Error.toStdString();
    EXPECT_GT(result.Bytes, 0);
    EXPECT_LT(result.Bytes, 4096);
}

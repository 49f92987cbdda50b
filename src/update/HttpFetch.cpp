/*
 * Downloads one address into a QIODevice and turns the outcome into a single TFetchResult.
 * HttpFetch builds a Transfer, whose Run starts the request and blocks in a local event loop while
 * signals from the reply and three timers drive it. Redirects are judged hop by hop before they
 * are followed, and body bytes are checked against the limits before they reach the sink. The
 * first failure is stored, aborts the reply and wins over what Qt reports afterwards; Finish sorts
 * out the cases without a stored failure.
 */
#include "update/HttpFetch.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

#include "update/UrlRules.h"

namespace reelcast {

namespace {

constexpr int kMaxRedirects = 5;
constexpr int kCancelPollMs = 20;
constexpr qsizetype kShownAddressLength = 200;
const QString kNotAllowed =
    QStringLiteral("that address is not allowed (only https, with no user name)");

// An address a server named, as it may be shown and logged: printable ASCII only (everything
// else percent-encoded), never a password, and not too long.
QString ShownText(const QByteArray& raw) {
    // The percent sign is left alone, so an escape already present, such as %20, does not become
    // %2520. The result is ASCII, so the cut below cannot split a character.
    const QByteArray encoded = raw.toPercentEncoding("!#$&'()*+,/:;=?@[]~%");
    QString shown = QString::fromLatin1(encoded.left(kShownAddressLength));
    if (encoded.size() > kShownAddressLength)
        shown += QStringLiteral("...");
    return shown;
}

QString ShownAddress(const QUrl& url) {
    return ShownText(url.toEncoded(QUrl::RemovePassword));
}

QString ShownAddress(const QByteArray& raw) {
    const QUrl url(QString::fromLatin1(raw), QUrl::StrictMode);
    return url.isValid() ? ShownAddress(url) : ShownText(raw);
}

TFetchResult RefusedRedirect(const QString& shownTarget, const QString& why) {
    return {TFetchStatus::AddressRefused,
            QStringLiteral("The server sent the download on to \"%1\"; the redirect was refused: "
                           "%2.")
                .arg(shownTarget, why),
            0};
}

QString Count(double n, const char* unit) {
    return QStringLiteral("%1 %2%3").arg(QString::number(n, 'g', 3), QLatin1String(unit),
                                         n == 1 ? QString() : QStringLiteral("s"));
}

// "1 second", "90 seconds", "5 minutes", "2 hours".
QString Duration(int ms) {
    if (ms < 120 * 1000)
        return Count(ms / 1000.0, "second");
    // Minutes and hours round up in whole numbers: 150000 ms is (150000 + 59999) / 60000 = 3
    // minutes, so the text does not name a shorter time than the limit.
    if (ms < 120 * 60 * 1000)
        return Count((ms + 59999) / 60000, "minute");
    return Count((ms + 3599999) / 3600000, "hour");
}

// One transfer: its reply, its timers and the first failure met.
class Transfer {
  public:
    // The sink, limits and callbacks are kept as references, so they must outlive this object;
    // HttpFetch finishes with it inside its own call.
    Transfer(const QUrl& url, QIODevice& sink, const TFetchLimits& limits,
             const TFetchCancelled& cancelled, const TFetchProgress& progress)
        : current_(url), sink_(sink), limits_(limits), cancelled_(cancelled), progress_(progress) {}

    TFetchResult Run() {
        if (!IsAllowedUpdateUrl(current_))
            return {TFetchStatus::AddressRefused,
                    QStringLiteral("The address \"%1\" is not a secure (https) address.")
                        .arg(current_.toDisplayString()),
                    0};
        QNetworkRequest request(current_);
        // Qt then stops at each redirect, emits redirected and waits for redirectAllowed, which
        // leaves the decision to OnRedirected.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(kMaxRedirects);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Reelcast updater"));

        reply_.reset(manager_.get(request));
        QNetworkReply* reply = reply_.get();
        QObject::connect(reply, &QNetworkReply::redirected, reply,
                         [this](const QUrl& url) { OnRedirected(url); });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { ReadAvailable(); });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [this] { inactivity_.start(); });
        QObject::connect(reply, &QNetworkReply::finished, &loop_, &QEventLoop::quit);

        inactivity_.setSingleShot(true);
        inactivity_.setInterval(limits_.InactivityMs);
        QObject::connect(&inactivity_, &QTimer::timeout, [this] { Fail(TimedOut()); });
        inactivity_.start();
        total_.setSingleShot(true);
        QObject::connect(&total_, &QTimer::timeout, [this] {
            Fail({TFetchStatus::TimedOut,
                  QStringLiteral("The download did not finish within %1; it was stopped.")
                      .arg(Duration(limits_.TotalMs)),
                  received_});
        });
        // A total of 0 leaves this timer unstarted, so a slow download may go on as long as bytes
        // keep arriving.
        if (limits_.TotalMs > 0)
            total_.start(limits_.TotalMs);
        poll_.setInterval(kCancelPollMs);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            if (cancelled_ && cancelled_())
                Fail({TFetchStatus::Cancelled, QStringLiteral("The download was cancelled."), 0});
        });
        if (cancelled_)
            poll_.start();

        // A reply that is already finished may have emitted its signal before this point; entering
        // the loop would then wait for a quit that has gone by.
        if (!reply->isFinished())
            loop_.exec();
        inactivity_.stop();
        total_.stop();
        poll_.stop();
        return Finish();
    }

  private:
    static TFetchResult TimedOut() {
        return {TFetchStatus::TimedOut, QStringLiteral("The server did not answer in time."), 0};
    }

    // Records the first failure and ends the loop. It must be stored before abort, since abort
    // emits finished at once and leaves a cancellation error that Finish would otherwise report in
    // place of the real cause. Later failures are ignored.
    void Fail(TFetchResult failure) {
        if (failure_)
            return;
        failure_ = std::make_unique<TFetchResult>(std::move(failure));
        if (reply_ && !reply_->isFinished())
            reply_->abort();
        loop_.quit();
    }

    void OnRedirected(const QUrl& url) {
        // current_ holds the last accepted hop, so a second redirect is judged against the first
        // one's target, not against the starting address.
        const QUrl target = current_.resolved(url);
        if (!IsAllowedRedirect(current_, target)) {
            Fail(RefusedRedirect(ShownAddress(target), kNotAllowed));
            return;
        }
        current_ = target;
        // Without this signal the reply would stay paused at the redirect until a timer ended it.
        emit reply_->redirectAllowed();
    }

    // 0 when no HTTP answer arrived, because the attribute is then an invalid QVariant.
    int HttpStatus() const {
        return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    // Moves what has arrived into the sink; runs on readyRead and once more from Finish. After a
    // failure it does nothing, so the sink gets no further bytes.
    void ReadAvailable() {
        if (failure_)
            return;
        if (HttpStatus() != 200) {
            reply_->readAll();  // a redirect's or an error page's body is never kept
            return;
        }
        if (!headerChecked_) {
            headerChecked_ = true;
            // The announced length lets a wrong or too large body be refused before its first byte
            // is written. Without the header announced_ stays -1 and the counts below do the work.
            const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid()) {
                const qint64 announced = length.toLongLong();
                if (limits_.ExpectedBytes >= 0 && announced != limits_.ExpectedBytes)
                    return Fail(WrongSize(announced));
                if (announced > limits_.MaxBytes)
                    return Fail(TooLarge());
                announced_ = announced;
            }
        }
        const QByteArray data = reply_->readAll();
        received_ += data.size();
        // The header may be missing, so the real count is checked too, before the write: with 1000
        // bytes expected and 900 received, a chunk of 200 makes 1100 and is refused unwritten.
        // received_ still includes such a chunk.
        if (limits_.ExpectedBytes >= 0 && received_ > limits_.ExpectedBytes)
            return Fail(WrongSize(received_));
        if (received_ > limits_.MaxBytes)
            return Fail(TooLarge());
        if (sink_.write(data) != data.size())
            return Fail(
                {TFetchStatus::WriteFailed,
                 QStringLiteral("The download could not be written: %1").arg(sink_.errorString()),
                 received_});
        inactivity_.start();
        // The total passed on is the expected size, else the announced length, else -1.
        if (progress_)
            progress_(received_, limits_.ExpectedBytes >= 0 ? limits_.ExpectedBytes : announced_);
    }

    // Whether the transfer ended at a redirect rather than on the way to its target.
    bool RedirectEndedIt() const {
        switch (reply_->error()) {
            case QNetworkReply::NoError:
            case QNetworkReply::ProtocolUnknownError:
            case QNetworkReply::InsecureRedirectError:
            case QNetworkReply::TooManyRedirectsError:
                return true;
            default:
                return false;
        }
    }

    // A redirect that ended the transfer without being followed: one to an address of a kind
    // that is never fetched (file:, ftp:, a malformed one), too many of them, or one naming none.
    TFetchResult NotFollowed() const {
        const QByteArray location = reply_->rawHeader("Location");
        if (reply_->error() == QNetworkReply::TooManyRedirectsError)
            return RefusedRedirect(ShownAddress(location),
                                   QStringLiteral("more than %1 redirects").arg(kMaxRedirects));
        if (location.trimmed().isEmpty())
            return {TFetchStatus::AddressRefused,
                    QStringLiteral("The server sent the download on without naming an address; "
                                   "the redirect was refused."),
                    0};
        return RefusedRedirect(ShownAddress(location), kNotAllowed);
    }

    TFetchResult WrongSize(qint64 got) const {
        return {TFetchStatus::WrongSize,
                QStringLiteral("The download does not have its published size (%1 bytes "
                               "expected, %2 bytes sent).")
                    .arg(limits_.ExpectedBytes)
                    .arg(got),
                received_};
    }

    TFetchResult TooLarge() const {
        return {TFetchStatus::TooLarge, QStringLiteral("The server sent more data than expected."),
                received_};
    }

    // The order matters. A stored failure comes first, as abort leaves its own error on the reply.
    // The status comes before error(), since Qt also sets an error for answers such as 404 and the
    // status tells the user more. Past those tests the status is 0 or 200, so a remaining error
    // means the transfer itself failed.
    TFetchResult Finish() {
        if (failure_)
            return *failure_;
        const int status = HttpStatus();
        if (status >= 300 && status < 400 && RedirectEndedIt())
            return NotFollowed();
        if (status != 0 && status != 200) {
            // The reason phrase is the server's text: shown only as printable words.
            QString reason = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute)
                                 .toString()
                                 .left(60)
                                 .simplified();
            reason.removeIf([](QChar c) { return !c.isPrint(); });
            return {TFetchStatus::NetworkError,
                    reason.isEmpty()
                        ? QStringLiteral("The server answered %1.").arg(status)
                        : QStringLiteral("The server answered %1 %2.").arg(status).arg(reason),
                    received_};
        }
        if (reply_->error() != QNetworkReply::NoError)
            return {
                TFetchStatus::NetworkError,
                QStringLiteral("The server could not be reached: %1").arg(reply_->errorString()),
                received_};
        // Bytes that arrived after the last readyRead are still in the reply; reading them can
        // fail like an earlier read, so failure_ is tested again.
        ReadAvailable();
        if (failure_)
            return *failure_;
        // Too many bytes were refused while reading, so this catches a body that ended early, say
        // 900 of 1000.
        if (limits_.ExpectedBytes >= 0 && received_ != limits_.ExpectedBytes)
            return WrongSize(received_);
        return {TFetchStatus::Ok, {}, received_};
    }

    QUrl current_;
    QIODevice& sink_;
    const TFetchLimits& limits_;
    const TFetchCancelled& cancelled_;
    const TFetchProgress& progress_;

    QNetworkAccessManager manager_;
    QEventLoop loop_;
    QTimer inactivity_;
    QTimer total_;
    QTimer poll_;
    // Declared after manager_ and so destroyed before it: the reply is a child of the manager,
    // which would otherwise delete it first and leave this pointer to delete it again.
    std::unique_ptr<QNetworkReply> reply_;
    std::unique_ptr<TFetchResult> failure_;
    bool headerChecked_ = false;
    qint64 announced_ = -1;
    qint64 received_ = 0;
};

}  // namespace

TFetchResult HttpFetch(const QUrl& url, QIODevice& sink, const TFetchLimits& limits,
                       const TFetchCancelled& cancelled, const TFetchProgress& progress) {
    Transfer transfer(url, sink, limits, cancelled, progress);
    return transfer.Run();
}

}  // namespace reelcast

#pragma once

#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <functional>

class QIODevice;

namespace reelcast {

enum class TFetchStatus {
    Ok,
    AddressRefused,  // not https (nor loopback), or a redirect that breaks the rules
    NetworkError,    // includes an unreachable server and an HTTP status other than 200
    TimedOut,
    TooLarge,
    WrongSize,  // the server sent (or announced) another size than expected
    WriteFailed,
    Cancelled,
};

struct TFetchLimits {
    qint64 MaxBytes = 0;        // refuse bodies larger than this
    qint64 ExpectedBytes = -1;  // when known, the body must have exactly this size
    int InactivityMs = 30000;   // longest wait for the next bytes
    int TotalMs = 0;            // longest whole request; 0 for no limit
};

struct TFetchResult {
    TFetchStatus Status = TFetchStatus::NetworkError;
    QString Error;  // for the user and the log; empty when Ok
    qint64 Bytes = 0;

    bool Ok() const { return Status == TFetchStatus::Ok; }
};

// Received bytes and the expected total (-1 when unknown).
using TFetchProgress = std::function<void(qint64 received, qint64 total)>;
// Asked often while the transfer runs; true ends it as cancelled.
using TFetchCancelled = std::function<bool()>;

// Fetches url into sink with the address, redirect, size and time rules of updates. Runs an event
// loop on the calling thread until the transfer ends, so it suits worker threads.
TFetchResult HttpFetch(const QUrl& url, QIODevice& sink, const TFetchLimits& limits,
                       const TFetchCancelled& cancelled = {}, const TFetchProgress& progress = {});

}  // namespace reelcast

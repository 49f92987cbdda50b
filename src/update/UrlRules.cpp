/*
 * Decides from the URL alone, with no name lookup, whether an update may be fetched from it and
 * whether a redirect may be followed.
 */
#include "update/UrlRules.h"

#include <QHostAddress>

namespace reelcast {

namespace {

bool IsLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Text that is not a literal IP address gives a null address, so over http a host name other
    // than localhost is refused without being resolved.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace

bool IsAllowedUpdateUrl(const QUrl& url) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && IsLoopbackHost(url.host());
}

bool IsAllowedRedirect(const QUrl& from, const QUrl& to) {
    if (!IsAllowedUpdateUrl(to))
        return false;
    return !(from.scheme().toLower() == QLatin1String("https") &&
             to.scheme().toLower() != QLatin1String("https"));
}

}  // namespace reelcast

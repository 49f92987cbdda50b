#pragma once

#include <QUrl>

namespace reelcast {

// Updates travel over https only. Plain http is allowed to this machine's own loopback addresses,
// where nothing crosses a network.
[[nodiscard]] bool IsAllowedUpdateUrl(const QUrl& url);

// A redirect must lead to an allowed address and never from https down to http.
[[nodiscard]] bool IsAllowedRedirect(const QUrl& from, const QUrl& to);

}  // namespace reelcast

#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/Settings.h"
#include "engine/TaskFactory.h"

namespace reelcast {

// Reads the files as ReadSource does, several at once on threads of their own (at most
// `threads`), and answers in the files' order. A file not begun when skip() turns true is left
// unread, with neither task nor problem. Files whose reading waits on a slow disk or mount no
// longer hold up the ones behind them.
std::vector<TReadSource> ReadSources(const QStringList& files, TUsingDecodingMode mode, int threads,
                                     const std::function<bool()>& skip = {});

}  // namespace reelcast

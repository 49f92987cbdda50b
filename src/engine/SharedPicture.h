#pragma once

#include <QMetaType>
#include <memory>

#include "quillon/quillon.h"

namespace reelcast {

// A decoded or encoded picture handed to the main thread: a copy of its own, shared by whoever
// shows it and freed with the last holder. Nobody writes into it once made.
using TSharedPicture = std::shared_ptr<const Picture>;

// A copy of picture (its size and format); null when none can be made.
TSharedPicture SharePicture(const Picture& picture);

}  // namespace reelcast

Q_DECLARE_METATYPE(reelcast::TSharedPicture)

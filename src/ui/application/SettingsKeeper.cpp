#include "ui/application/SettingsKeeper.h"

namespace reelcast {

namespace {

constexpr int kCompareEveryMs = 1000;

}  // namespace

TSettingsKeeper::TSettingsKeeper(QObject* parent) : QObject(parent), written_(GetSettings()) {
    timer_.setInterval(kCompareEveryMs);
    // A file that cannot be written is tried again at the next change, and said at the end.
    connect(&timer_, &QTimer::timeout, this, [this] { static_cast<void>(SaveNow()); });
    timer_.start();
}

bool TSettingsKeeper::SaveNow() {
    const RCSettings& now = GetSettings();
    if (now == written_)
        return true;
    if (!SaveSettings())
        return false;
    written_ = now;
    return true;
}

}  // namespace reelcast

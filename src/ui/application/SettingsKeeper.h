#pragma once

#include <QObject>
#include <QTimer>

#include "core/Settings.h"

namespace reelcast {

// Writes the shared settings soon after they change, so that a crash or a logout loses none:
// the windows change them in place, and once a second they are compared with what was written
// last and written when they differ.
class TSettingsKeeper : public QObject {
    Q_OBJECT
  public:
    explicit TSettingsKeeper(QObject* parent = nullptr);

    // Writes them now when they differ from what was written; false when the file could not be
    // written.
    [[nodiscard]] bool SaveNow();

  private:
    QTimer timer_;
    RCSettings written_;
};

}  // namespace reelcast

#include "ui/mainwindow/ConvertCommand.h"

#include "ui/processing/BatchStart.h"
#include "ui/settingsframe/SettingsFrame.h"

namespace reelcast {

TProcessingForm* ConvertNow(QWidget* owner, TSettingsFrame& settings) {
    settings.StopPreview();
    // The settings frame's edits belong to its task before the batch reads it.
    settings.CurrentProfile();
    // Check boxes write into the tasks as they are toggled, and the list keeps the task
    // manager in its order, so the batch sees what the user sees.
    return StartBatch(owner);
}

}  // namespace reelcast

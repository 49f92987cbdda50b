#include "ui/mainwindow/EditWindow.h"

#include "ui/settingsframe/SettingsFrame.h"
#include "ui/tasklist/TaskListModel.h"

namespace reelcast {

// The edit window is not part of the program yet; Edit stays disabled until it is.
bool EditWindowAvailable() {
    return false;
}

bool OpenEditWindow(QWidget* /*owner*/, TTaskListModel& /*model*/, const QModelIndex& /*row*/,
                    TSettingsFrame& settings) {
    settings.StopPreview();
    return false;
}

}  // namespace reelcast

#include "ui/mainwindow/EditWindow.h"

#include "ui/edit/EditRow.h"
#include "ui/settingsframe/SettingsFrame.h"
#include "ui/tasklist/TaskListModel.h"

namespace reelcast {

bool OpenEditWindow(QWidget* owner, TTaskListModel& model, const QModelIndex& row,
                    TSettingsFrame& settings) {
    // The edit window plays the task through its controller, which the settings frame's preview
    // must let go of first.
    settings.StopPreview();
    return EditRow(owner, model, row, settings.Volume());
}

}  // namespace reelcast

#include "ui/mainwindow/ConvertCommand.h"

#include <QItemSelectionModel>

#include "ui/processing/BatchStart.h"
#include "ui/settingsframe/SettingsFrame.h"
#include "ui/tasklist/TasksListView.h"

namespace reelcast {

void ConvertNow(QWidget* owner, TSettingsFrame& settings, TTasksListView& view,
                const std::function<void()>& changed) {
    settings.StopPreview();
    // The settings frame's edits belong to its task before the batch reads it.
    settings.CurrentProfile();
    view.selectionModel()->clearSelection();
    // Check boxes write into the tasks as they are toggled, and the list keeps the task
    // manager in its order, so the batch sees what the user sees.
    ConvertCheckedTasks(owner, changed);
}

}  // namespace reelcast

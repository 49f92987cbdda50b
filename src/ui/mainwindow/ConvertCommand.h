#pragma once

class QWidget;

namespace reelcast {

class TSettingsFrame;
class TTaskListModel;
class TTasksListView;

// "Convert Now!": the preview stops, the check boxes as the user left them go to the tasks, and
// the processing window converts the checked tasks in the order the list shows them.
void ConvertNow(QWidget* owner, TSettingsFrame& settings, TTasksListView& view);

}  // namespace reelcast

#pragma once

#include <functional>

class QWidget;

namespace reelcast {

class TSettingsFrame;
class TTaskListModel;
class TTasksListView;

// "Convert Now!": the preview stops, the check boxes as the user left them go to the tasks, and
// the processing window converts the checked tasks in the order the list shows them; changed is
// told whenever a task starts or ends, so the list can show it.
void ConvertNow(QWidget* owner, TSettingsFrame& settings, TTasksListView& view,
                const std::function<void()>& changed);

}  // namespace reelcast

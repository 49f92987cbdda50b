#pragma once

#include <QModelIndex>

class QWidget;

namespace reelcast {

class TSettingsFrame;
class TTaskListModel;

// Opens the advanced edit window for the row's task; true when the user kept the edits, after
// which the task's segment rows are made again.
[[nodiscard]] bool OpenEditWindow(QWidget* owner, TTaskListModel& model, const QModelIndex& row,
                                  TSettingsFrame& settings);

}  // namespace reelcast

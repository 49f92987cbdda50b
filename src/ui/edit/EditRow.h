#pragma once

#include <QModelIndex>

#include "ui/edit/EditTask.h"

namespace reelcast {

class TTaskListModel;
class TVideoConvertTask;

// How the edit window opens for a row of the task list: a merge and its items are not split
// item by item, and a merged item previews at the size of the merge's first checked item, so
// every item of a merge previews at one size.
TEditOptions EditOptionsFor(const TTaskListModel& model, const QModelIndex& row, int volume);

// Opens the edit window for the row's task (a merged item's own, a merge's first item, else the
// owning task); true when OK wrote the edits into it. Rebuilding the rows is the caller's.
[[nodiscard]] bool EditRow(QWidget* owner, const TTaskListModel& model, const QModelIndex& row,
                           int volume);

}  // namespace reelcast

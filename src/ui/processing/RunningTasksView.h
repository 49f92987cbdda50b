#pragma once

#include <QTreeWidget>
#include <memory>
#include <vector>

#include "engine/Batch.h"

namespace reelcast {

// One row for each task a batch is converting: its name, a gauge, its speed and the time it has
// left.
class TRunningTasksView : public QTreeWidget {
    Q_OBJECT
  public:
    explicit TRunningTasksView(QWidget* parent = nullptr);

    // The rows of these tasks, in their order, with their figures now.
    void ShowTasks(const std::vector<std::unique_ptr<TBatch::TRunning>>& running);
    // The gauge of the row at index, for tests and pictures.
    int GaugeValue(int row) const;
};

}  // namespace reelcast

#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QModelIndexList>
#include <memory>
#include <vector>

#include "engine/PlannedOutputs.h"
#include "ui/tasklist/TaskRowTexts.h"

namespace reelcast {

class TConvertTaskBase;
class TTaskManager;
class TVideoConvertTask;
class TVideoMergeTask;
struct TSplitSegment;

// The task list: one top-level row per task of the task manager, in its order, which is the
// order the batch converts them in. A split task has one row per segment (one row for splitting
// by size), a merge task one row per item. Check boxes read and write the tasks' own flags.
// Texts are made when shown, so a long list costs only what is on screen.
//
// Tasks are added, removed and reordered through the model, which keeps the task manager in
// step; after changing a task's segments elsewhere, call RebuildChildRows.
class TTaskListModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    explicit TTaskListModel(TTaskManager& tasks, QObject* parent = nullptr);

    // The structure.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Lookups over rows.
    TRowKind KindOf(const QModelIndex& index) const;
    // The top-level task a row belongs to.
    TConvertTaskBase* OwningTaskOf(const QModelIndex& index) const;
    // Whether the row's task is being converted: it cannot be edited, checked or removed.
    [[nodiscard]] bool IsBusy(const QModelIndex& index) const;
    QModelIndex TopRowOf(const QModelIndex& index) const;
    // The one-file task the settings, the preview and the edit window work on: a merged item's
    // own task, a merge task's first item, else the owning task.
    TVideoConvertTask* EditTargetOf(const QModelIndex& index) const;
    // The row of a top-level task; invalid when it has none.
    QModelIndex RowOfTask(const TConvertTaskBase* task) const;

    // Adds the tasks at the end, each gets a row; returns the first new row.
    QModelIndex AddTasks(std::vector<std::unique_ptr<TConvertTaskBase>> tasks);
    // Drops the task's segment or item rows and makes them again from the task.
    void RebuildChildRows(const TConvertTaskBase* task);
    // Removes what the rows stand for: segments, merged items (a merge task without items goes
    // too) and whole tasks; rows of tasks being converted stay. Returns the top-level row to
    // select afterwards, or -1.
    int RemoveRows(const QModelIndexList& rows);
    // Every task but those being converted.
    void ClearAll();
    // Moves a row among its siblings: a merged item within its merge task, any other row's
    // top-level row within the list. False when it cannot move that way.
    [[nodiscard]] bool MoveUp(const QModelIndex& index);
    [[nodiscard]] bool MoveDown(const QModelIndex& index);
    [[nodiscard]] bool CanMoveUp(const QModelIndex& index) const;
    [[nodiscard]] bool CanMoveDown(const QModelIndex& index) const;
    // Outputs follow their profiles' extensions and get the names their next run will give
    // them; every row is shown again.
    void RefreshRows();
    // Rows again from the task manager, after it changed without the model.
    void Reload();

    // Whether any task is split, so the list needs its tree lines.
    [[nodiscard]] bool AnySplit() const;
    int CheckedCount() const;
    // "Total ... task(s), ... Checked, Ready to Encoding..." or "Please Add Files...".
    QString StatusText() const;

  private:
    struct TTopRow {
        TConvertTaskBase* Task;
        bool Merge;
        int Children;
    };

    TTopRow* TopOf(const QModelIndex& index) const;
    int ChildCountOf(const TConvertTaskBase* task, bool merge) const;
    [[nodiscard]] bool IsSizeLimitRow(const QModelIndex& index) const;
    bool* CheckOf(const QModelIndex& index) const;
    TRowTexts TextsOf(const QModelIndex& index) const;
    int TopRowNumber(const TConvertTaskBase* task) const;
    void MoveTop(int from, int to);
    void MoveItem(const QModelIndex& index, int to);
    void ForgetRowNumbers() { rowNumbers_.clear(); }

    // The full path shown for a row's output; empty for none.
    QString OutputPathOf(const QModelIndex& index) const;

    TTaskManager& tasks_;
    TPlannedOutputs planned_;
    mutable std::vector<TTopRow> rows_;
    mutable QHash<const TConvertTaskBase*, int> rowNumbers_;  // made again when needed
};

}  // namespace reelcast

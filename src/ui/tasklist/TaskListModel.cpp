/*
 * Shows a task manager's tasks as a two-level Qt tree: tasks on top, and under them a merge task's
 * items, a task's segments or one row for a split by size. An index carries its level in its
 * internal pointer, null for a top row and the owning task for a child, and TopOf turns either
 * into the cached row in rows_. Those rows hold bare task pointers and child counts, so a change
 * to the list or a split made elsewhere must be followed by Reload or RebuildChildRows.
 * RefreshRows plans the output names that the cells show.
 */
#include "ui/tasklist/TaskListModel.h"

#include <QBrush>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <algorithm>

#include "engine/ConvertTask.h"
#include "engine/TaskManager.h"
#include "ui/resources/FixedPictures.h"
#include "ui/resources/ResourceForm.h"

namespace reelcast {

namespace {

// The mark of a task whose every output was read back and found as planned: a green tick.
QPixmap VerifiedMark() {
    QPixmap mark(16, 16);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x26, 0xa2, 0x69), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Y grows downwards, so the line dips to (6.5, 12) and rises to (13, 4); half the pen's width,
    // 1.25, still fits inside the 16 pixels on every side.
    painter.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    return mark;
}

}  // namespace

namespace {

// The enumerators double as column numbers, so Count has to stay last; a new column also needs its
// case in headerData.
constexpr int kColumns = static_cast<int>(TTaskColumn::Count);

TTaskColumn ColumnOf(const QModelIndex& index) {
    return static_cast<TTaskColumn>(index.column());
}

// A merged item shares the plain task's picture. Without the resource form the row simply has no
// icon.
QIcon RowImage(TRowKind kind) {
    const TResourceForm* resources = ResourceForm();
    if (!resources)
        return {};
    TSmallImage image = TSmallImage::VideoTask;
    if (kind == TRowKind::Segment)
        image = TSmallImage::SplitTask;
    else if (kind == TRowKind::Merge)
        image = TSmallImage::VideoMerge;
    return resources->ImageList16x16.Icon(static_cast<int>(image));
}

// Nothing is checked here: call it only for a row whose Merge flag is set, which a dynamic_cast
// decided when the row was made.
TVideoMergeTask* AsMerge(TConvertTaskBase* task) {
    return static_cast<TVideoMergeTask*>(task);
}

// Every row without the Merge flag is taken for a TVideoConvertTask, so a further kind of task in
// the list would break this cast.
TVideoConvertTask* AsConvert(TConvertTaskBase* task) {
    return static_cast<TVideoConvertTask*>(task);
}

}  // namespace

// Only a reference to the manager is kept, so it must outlive the model.
TTaskListModel::TTaskListModel(TTaskManager& tasks, QObject* parent)
    : QAbstractItemModel(parent), tasks_(tasks) {
    Reload();
}

// The model reset makes views drop their selection and every persistent index, which is why the
// other methods announce their exact row changes instead.
void TTaskListModel::Reload() {
    beginResetModel();
    rows_.clear();
    for (const auto& task : tasks_.Tasks) {
        const bool merge = dynamic_cast<TVideoMergeTask*>(task.get()) != nullptr;
        rows_.push_back({task.get(), merge, ChildCountOf(task.get(), merge)});
    }
    ForgetRowNumbers();
    endResetModel();
}

// Counts from the task as it is now, while rowCount answers from the cached Children. The two may
// differ until RebuildChildRows has run.
int TTaskListModel::ChildCountOf(const TConvertTaskBase* task, bool merge) const {
    if (merge)
        return static_cast<const TVideoMergeTask*>(task)->ItemCount();
    const TSplitInfo& split = task->SplitInfo;
    // A split by size shows a single row for the limit, whatever the number of parts: how many
    // there will be does not come into it.
    if (split.SplitMode == TSplitMode::BySize)
        return 1;
    return split.UsesSegments() ? static_cast<int>(split.Segments.size()) : 0;
}

// Finds a task's row through a hash filled on the first lookup after a change, which spares
// parent() a search through all rows. The pointer serves as a key and is never followed, so a task
// no longer listed just gives -1.
int TTaskListModel::TopRowNumber(const TConvertTaskBase* task) const {
    // Empty means not built yet, so whatever adds, removes or reorders rows_ has to call
    // ForgetRowNumbers, or child rows would find the wrong parent.
    if (rowNumbers_.isEmpty()) {
        rowNumbers_.reserve(static_cast<qsizetype>(rows_.size()));
        for (size_t i = 0; i < rows_.size(); ++i)
            rowNumbers_.insert(rows_[i].Task, static_cast<int>(i));
    }
    return rowNumbers_.value(task, -1);
}

QModelIndex TTaskListModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= kColumns || row < 0)
        return {};
    if (!parent.isValid())
        return row < static_cast<int>(rows_.size()) ? createIndex(row, column, nullptr)
                                                    : QModelIndex();
    if (parent.internalPointer() != nullptr)
        return {};  // child rows have no children
    // The parent's row is not checked against rows_, so the parent must be a current index of this
    // model.
    const TTopRow& top = rows_[static_cast<size_t>(parent.row())];
    // The owning task goes into the child's index rather than its row number, so the index still
    // finds its parent after tasks above it are moved or removed.
    return row < top.Children ? createIndex(row, column, top.Task) : QModelIndex();
}

QModelIndex TTaskListModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalPointer() == nullptr)
        return {};
    const int row = TopRowNumber(static_cast<const TConvertTaskBase*>(child.internalPointer()));
    return row < 0 ? QModelIndex() : createIndex(row, 0, nullptr);
}

int TTaskListModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return static_cast<int>(rows_.size());
    // By Qt's convention only column 0 of a row has children; the second level is the deepest.
    if (parent.internalPointer() != nullptr || parent.column() != 0)
        return 0;
    return rows_[static_cast<size_t>(parent.row())].Children;
}

int TTaskListModel::columnCount(const QModelIndex&) const {
    return kColumns;
}

// Resolves an index of either level to its top row: a top index by its own row number, a child by
// the task it carries. Null for an invalid index or a task no longer listed, which callers have to
// expect.
TTaskListModel::TTopRow* TTaskListModel::TopOf(const QModelIndex& index) const {
    if (!index.isValid())
        return nullptr;
    const int row =
        index.internalPointer() == nullptr
            ? index.row()
            : TopRowNumber(static_cast<const TConvertTaskBase*>(index.internalPointer()));
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return nullptr;
    return &rows_[static_cast<size_t>(row)];
}

// An invalid index reads as Task, so callers that care must test validity themselves, as CanMoveUp
// does through TopRowOf.
TRowKind TTaskListModel::KindOf(const QModelIndex& index) const {
    const TTopRow* top = TopOf(index);
    const bool child = index.internalPointer() != nullptr;
    if (top && top->Merge)
        return child ? TRowKind::MergedItem : TRowKind::Merge;
    return child ? TRowKind::Segment : TRowKind::Task;
}

TConvertTaskBase* TTaskListModel::OwningTaskOf(const QModelIndex& index) const {
    const TTopRow* top = TopOf(index);
    return top ? top->Task : nullptr;
}

QModelIndex TTaskListModel::TopRowOf(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    return index.internalPointer() == nullptr ? index.siblingAtColumn(0) : parent(index);
}

// A segment or size limit row leads to its whole task, and a merge task's own row stands for the
// first of its items.
TVideoConvertTask* TTaskListModel::EditTargetOf(const QModelIndex& index) const {
    TTopRow* top = TopOf(index);
    if (!top)
        return nullptr;
    if (!top->Merge)
        return AsConvert(top->Task);
    TVideoMergeTask* merge = AsMerge(top->Task);
    return merge->ItemAt(index.internalPointer() == nullptr ? 0 : index.row());
}

QModelIndex TTaskListModel::RowOfTask(const TConvertTaskBase* task) const {
    const int row = TopRowNumber(task);
    return row < 0 ? QModelIndex() : index(row, 0);
}

// The Merge test comes first because a merge task's children are items, whatever its split mode
// says.
bool TTaskListModel::IsSizeLimitRow(const QModelIndex& index) const {
    const TTopRow* top = TopOf(index);
    return top && !top->Merge && index.internalPointer() != nullptr &&
           top->Task->SplitInfo.SplitMode == TSplitMode::BySize;
}

// Points straight into the task, item or segment that owns the check mark, so the pointer is good
// only until that object goes. Null means the row has no mark to change, and flags and setData
// both rely on that.
bool* TTaskListModel::CheckOf(const QModelIndex& index) const {
    TTopRow* top = TopOf(index);
    if (!top)
        return nullptr;
    if (index.internalPointer() == nullptr)
        return &top->Task->Checked;
    if (top->Merge) {
        TVideoConvertTask* item = AsMerge(top->Task)->ItemAt(index.row());
        return item ? &item->Checked : nullptr;
    }
    auto& segments = top->Task->SplitInfo.Segments;
    // The size limit row stands for no segment, so it must not reach segment 0's mark. The range
    // test covers a cached child count that is still larger than the segment list.
    if (IsSizeLimitRow(index) || index.row() >= static_cast<int>(segments.size()))
        return nullptr;
    return &segments[static_cast<size_t>(index.row())]->Checked;
}

TRowTexts TTaskListModel::TextsOf(const QModelIndex& index) const {
    const TTopRow* top = TopOf(index);
    if (!top)
        return {};
    const bool child = index.internalPointer() != nullptr;
    TRowTexts texts;
    if (top->Merge) {
        TVideoMergeTask* merge = AsMerge(top->Task);
        if (!child) {
            texts = MergeRowTexts(*merge);
        } else {
            const TVideoConvertTask* item = merge->ItemAt(index.row());
            texts = item ? MergedItemRowTexts(*merge, *item) : TRowTexts{};
        }
    } else {
        const TVideoConvertTask* task = AsConvert(top->Task);
        if (!child)
            texts = TaskRowTexts(*task, top->Children > 0);
        else if (IsSizeLimitRow(index))
            texts = SizeLimitRowTexts(*task);
        else if (index.row() < static_cast<int>(task->SplitInfo.Segments.size()))
            texts = SegmentRowTexts(*task, index.row());
    }
    // The name the next run will really give the file, where it can be known now.
    if (!texts.DestFile.isEmpty()) {
        // With a planned path of "/out/clip(1).mp4" the cell shows "clip(1).mp4". Without a slash
        // lastIndexOf gives -1, so mid starts at 0 and keeps the whole text.
        const QString planned = OutputPathOf(index);
        if (!planned.isEmpty())
            texts.DestFile = planned.mid(planned.lastIndexOf(u'/') + 1);
    }
    return texts;
}

// Reads the plan made by the last RefreshRows. Merged items have no output of their own, as they
// end up in the joined file, and a size limit row names no single file; both give an empty path.
QString TTaskListModel::OutputPathOf(const QModelIndex& index) const {
    const TTopRow* top = TopOf(index);
    if (!top)
        return {};
    const bool child = index.internalPointer() != nullptr;
    if (top->Merge)
        return child ? QString() : planned_.Of(top->Task);
    if (!child)
        return planned_.Of(top->Task);
    return IsSizeLimitRow(index) ? QString() : planned_.Of(top->Task, index.row());
}

QVariant TTaskListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const TTaskColumn column = ColumnOf(index);
    switch (role) {
        case Qt::DisplayRole:
            return column == TTaskColumn::Check ? QVariant()
                                                : QVariant(TextsOf(index).Column(column));
        case Qt::CheckStateRole:
            if (column != TTaskColumn::Check)
                return {};
            // Has to come before CheckOf, which gives null for this row and would leave it without
            // a box. It shows as checked but cannot be changed.
            if (IsSizeLimitRow(index))
                return Qt::Checked;
            if (const bool* checked = CheckOf(index))
                return *checked ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::DecorationRole:
            if (column == TTaskColumn::Status && index.internalPointer() == nullptr) {
                const TTaskOutcome& outcome = OwningTaskOf(index)->Outcome;
                return outcome.Kind == TOutcomeKind::Converted && outcome.Verified()
                           ? QVariant(VerifiedMark())
                           : QVariant();
            }
            return column == TTaskColumn::SourceFile ? QVariant(RowImage(KindOf(index)))
                                                     : QVariant();
        // Only child rows are dimmed for an unchecked task; the task's own row keeps its colours,
        // with red for a failed outcome in its Status cell.
        case Qt::ForegroundRole: {
            const TTopRow* top = TopOf(index);
            if (!top)
                return {};
            // The rows of a task that will not run read as resting, with it.
            if (index.internalPointer() != nullptr && !top->Task->Checked)
                return QPalette().brush(QPalette::Disabled, QPalette::Text);
            if (column == TTaskColumn::Status && index.internalPointer() == nullptr &&
                top->Task->Outcome.Kind == TOutcomeKind::Failed)
                return QBrush(QColor(0xc0, 0x1c, 0x28));
            return {};
        }
        case Qt::TextAlignmentRole:
            if (column == TTaskColumn::Duration || column == TTaskColumn::TargetProfile ||
                column == TTaskColumn::EstimateSize)
                return QVariant::fromValue(Qt::AlignCenter);
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::ToolTipRole: {
            // Whole paths and whole texts, where the cells cut them short.
            if (column == TTaskColumn::SourceFile) {
                const TRowKind kind = KindOf(index);
                // Segment and merge rows have no single source path of their own to show, so they
                // fall through to the cell's text below.
                if (kind == TRowKind::Task || kind == TRowKind::MergedItem)
                    return EditTargetOf(index)->SourceFile;
            }
            if (column == TTaskColumn::DestFile) {
                const QString path = OutputPathOf(index);
                if (!path.isEmpty())
                    return path;
            }
            if (column == TTaskColumn::Status && index.internalPointer() == nullptr) {
                const QString tip = OutcomeToolTip(*OwningTaskOf(index));
                return tip.isEmpty() ? QVariant() : QVariant(tip);
            }
            const QString text = TextsOf(index).Column(column);
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        default:
            return {};
    }
}

// Refuses a busy task's rows and rows without a mark, the same conditions under which flags leaves
// out the user-checkable flag. Keep the two in step.
bool TTaskListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || ColumnOf(index) != TTaskColumn::Check || IsBusy(index))
        return false;
    bool* checked = CheckOf(index);
    if (!checked)
        return false;
    *checked = value.value<Qt::CheckState>() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TTaskListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A top row without children may gain some later through RebuildChildRows, so it is not marked
    // as never having any.
    if (index.internalPointer() == nullptr)
        flags &= ~Qt::ItemNeverHasChildren;
    if (ColumnOf(index) == TTaskColumn::Check && CheckOf(index) && !IsBusy(index))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant TTaskListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (static_cast<TTaskColumn>(section)) {
        case TTaskColumn::SourceFile:
            return QStringLiteral("Source File");
        case TTaskColumn::Duration:
            return QStringLiteral("Duration");
        case TTaskColumn::TargetProfile:
            return QStringLiteral("Target Profile");
        case TTaskColumn::DestFile:
            return QStringLiteral("Destination File");
        case TTaskColumn::EstimateSize:
            return QStringLiteral("Estimate Size");
        case TTaskColumn::Status:
            return QStringLiteral("Status");
        case TTaskColumn::Check:
        case TTaskColumn::Count:
            break;
    }
    return {};
}

// Appends the tasks and hands their ownership to the manager. Returns the first new row, or an
// invalid index for an empty list, for which beginInsertRows would get a last row before its
// first.
QModelIndex TTaskListModel::AddTasks(std::vector<std::unique_ptr<TConvertTaskBase>> tasks) {
    if (tasks.empty())
        return {};
    const int first = static_cast<int>(rows_.size());
    // The last row is inclusive: two tasks added to a list of four become rows 4 to 5.
    beginInsertRows({}, first, first + static_cast<int>(tasks.size()) - 1);
    for (auto& task : tasks) {
        const bool merge = dynamic_cast<TVideoMergeTask*>(task.get()) != nullptr;
        // Taken before the move, which leaves the unique_ptr empty.
        TConvertTaskBase* raw = task.get();
        tasks_.Add(std::move(task));
        rows_.push_back({raw, merge, ChildCountOf(raw, merge)});
    }
    ForgetRowNumbers();
    endInsertRows();
    return index(first, 0);
}

// Call it after the task's items or split have changed. Going from 3 segments to 5 removes rows 0
// to 2 by the cached count, then inserts rows 0 to 4 by the fresh one; Children changes only
// between the begin and end calls, so views see matching counts.
void TTaskListModel::RebuildChildRows(const TConvertTaskBase* task) {
    const int row = TopRowNumber(task);
    if (row < 0)
        return;
    TTopRow& top = rows_[static_cast<size_t>(row)];
    const QModelIndex parentIndex = index(row, 0);
    if (top.Children > 0) {
        beginRemoveRows(parentIndex, 0, top.Children - 1);
        top.Children = 0;
        endRemoveRows();
    }
    const int count = ChildCountOf(top.Task, top.Merge);
    if (count > 0) {
        beginInsertRows(parentIndex, 0, count - 1);
        top.Children = count;
        endInsertRows();
    }
    emit dataChanged(parentIndex, index(row, kColumns - 1));
}

// Rows of busy tasks are skipped, children included. Returns the row to select next, or -1 if no
// top row went or none is left.
int TTaskListModel::RemoveRows(const QModelIndexList& rows) {
    // Children before their own task, and later rows before earlier ones, so that removing one
    // never moves another still to remove.
    std::vector<QPersistentModelIndex> order;
    for (const QModelIndex& row : rows) {
        // A selection lists a row once for each column, so all are reduced to column 0 and
        // duplicates dropped. Persistent indexes follow their rows through the removals below.
        const QPersistentModelIndex first(row.siblingAtColumn(0));
        if (row.isValid() && !IsBusy(row) &&
            std::find(order.begin(), order.end(), first) == order.end())
            order.push_back(first);
    }
    auto key = [this](const QPersistentModelIndex& i) {
        const QModelIndex top = TopRowOf(i);
        // The -1 sorts a task after its own children in descending order: rows 5, 2 and the
        // children 0 and 1 of row 2 go as (5, -1), (2, 1), (2, 0), (2, -1).
        return std::make_pair(top.row(), i.parent().isValid() ? i.row() : -1);
    };
    std::sort(order.begin(), order.end(),
              [&](const QPersistentModelIndex& a, const QPersistentModelIndex& b) {
                  return key(a) > key(b);
              });

    int remembered = -1;
    // Takes the row by value, since the caller's persistent index turns invalid on the way. The
    // row leaves rows_ before the task is freed, so no cached row is left with a dangling pointer.
    auto removeTop = [this, &remembered](int row) {
        remembered = row;
        TConvertTaskBase* task = rows_[static_cast<size_t>(row)].Task;
        beginRemoveRows({}, row, row);
        rows_.erase(rows_.begin() + row);
        ForgetRowNumbers();
        // Frees it; every row's task is the manager's.
        static_cast<void>(tasks_.Remove(task));
        endRemoveRows();
    };
    for (const QPersistentModelIndex& row : order) {
        if (!row.isValid())
            continue;  // went with its merge task
        if (!row.parent().isValid()) {
            removeTop(row.row());
            continue;
        }
        // Fetched now, because the persistent index is invalid once its row has been removed; the
        // task's own row stays where it is.
        const QModelIndex parentIndex = row.parent();
        const int topRow = parentIndex.row();
        TTopRow& top = rows_[static_cast<size_t>(topRow)];
        if (top.Merge) {
            TVideoMergeTask* merge = AsMerge(top.Task);
            beginRemoveRows(parentIndex, row.row(), row.row());
            merge->DeleteItem(row.row());
            top.Children = merge->ItemCount();
            endRemoveRows();
            // A merge task without items is removed too. The reference top is dead after that and
            // must not be used again.
            if (merge->ItemCount() == 0)
                removeTop(topRow);
            else
                emit dataChanged(parentIndex, index(topRow, kColumns - 1));
            continue;
        }
        TSplitInfo& split = top.Task->SplitInfo;
        // Removing the size limit row switches the split off altogether: the mode goes back to
        // Manual and no segments are kept.
        if (split.SplitMode == TSplitMode::BySize) {
            beginRemoveRows(parentIndex, 0, top.Children - 1);
            split.SplitMode = TSplitMode::Manual;
            split.ClearSegments();
            top.Children = 0;
            endRemoveRows();
        } else {
            beginRemoveRows(parentIndex, row.row(), row.row());
            split.DeleteSegment(row.row());
            top.Children = ChildCountOf(top.Task, false);
            endRemoveRows();
        }
        // Segment numbers and the task's own output may have changed.
        if (top.Children > 0)
            emit dataChanged(index(0, 0, parentIndex),
                             index(top.Children - 1, kColumns - 1, parentIndex));
        emit dataChanged(parentIndex, index(topRow, kColumns - 1));
    }
    // The topmost removed row went last, so its number now belongs to the row that followed.
    // Removing row 3 of 4 leaves 3 rows, so 3 becomes 2; with nothing left it becomes -1.
    if (remembered >= static_cast<int>(rows_.size()))
        remembered = static_cast<int>(rows_.size()) - 1;
    return remembered;
}

// With a busy task in the list it goes through RemoveRows, which keeps that task and removes the
// others; otherwise one reset is enough.
void TTaskListModel::ClearAll() {
    if (std::any_of(rows_.begin(), rows_.end(), [](const TTopRow& r) { return r.Task->Busy(); })) {
        QModelIndexList all;
        for (int row = 0; row < rowCount(); ++row)
            all << index(row, 0);
        RemoveRows(all);
        return;
    }
    beginResetModel();
    rows_.clear();
    ForgetRowNumbers();
    tasks_.Clear();
    endResetModel();
}

// A child row is as busy as the task that owns it.
bool TTaskListModel::IsBusy(const QModelIndex& index) const {
    const TConvertTaskBase* task = index.isValid() ? OwningTaskOf(index) : nullptr;
    return task && task->Busy();
}

// A merged item moves among its siblings only, while a segment or size limit row moves its whole
// task.
bool TTaskListModel::CanMoveUp(const QModelIndex& index) const {
    if (KindOf(index) == TRowKind::MergedItem)
        return index.row() > 0;
    const QModelIndex top = TopRowOf(index);
    return top.isValid() && top.row() > 0;
}

bool TTaskListModel::CanMoveDown(const QModelIndex& index) const {
    if (KindOf(index) == TRowKind::MergedItem)
        return index.row() + 1 < rowCount(index.parent());
    const QModelIndex top = TopRowOf(index);
    return top.isValid() && top.row() + 1 < static_cast<int>(rows_.size());
}

bool TTaskListModel::MoveUp(const QModelIndex& index) {
    if (!CanMoveUp(index))
        return false;
    if (KindOf(index) == TRowKind::MergedItem)
        MoveItem(index, index.row() - 1);
    else
        MoveTop(TopRowOf(index).row(), TopRowOf(index).row() - 1);
    return true;
}

bool TTaskListModel::MoveDown(const QModelIndex& index) {
    if (!CanMoveDown(index))
        return false;
    if (KindOf(index) == TRowKind::MergedItem)
        MoveItem(index, index.row() + 1);
    else
        MoveTop(TopRowOf(index).row(), TopRowOf(index).row() + 1);
    return true;
}

// The rows must be neighbours, as a swap equals a move only then. It also relies on rows_ and the
// manager's Tasks being in the same order, and swaps both to keep it so.
void TTaskListModel::MoveTop(int from, int to) {
    // Qt names the destination as the row the moved one goes before.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    std::swap(rows_[static_cast<size_t>(from)], rows_[static_cast<size_t>(to)]);
    std::swap(tasks_.Tasks[static_cast<size_t>(from)], tasks_.Tasks[static_cast<size_t>(to)]);
    ForgetRowNumbers();
    endMoveRows();
}

// The items live in the merge task alone, so nothing cached here changes: the child count and the
// task's row number stay the same.
void TTaskListModel::MoveItem(const QModelIndex& index, int to) {
    const QModelIndex parentIndex = index.parent();
    const int from = index.row();
    TVideoMergeTask* merge = AsMerge(OwningTaskOf(index));
    beginMoveRows(parentIndex, from, from, parentIndex, to > from ? to + 1 : to);
    merge->ExchangeItems(from, to);
    endMoveRows();
}

// Extensions are brought in line with the profiles first, since the plan is made from the output
// files, and the signals come last so that views read the new names. The plan is renewed for an
// empty list too.
void TTaskListModel::RefreshRows() {
    for (const TTopRow& top : rows_)
        top.Task->OutputFile = WithProfileExt(top.Task->OutputFile, top.Task->Profile.Ext);
    planned_.Plan(tasks_.Tasks);
    if (rows_.empty())
        return;
    const int last = static_cast<int>(rows_.size()) - 1;
    emit dataChanged(index(0, 0), index(last, kColumns - 1));
    // A dataChanged range covers rows of one parent only, so each task's children need a signal of
    // their own.
    for (int row = 0; row <= last; ++row) {
        const int children = rows_[static_cast<size_t>(row)].Children;
        if (children > 0) {
            const QModelIndex parentIndex = index(row, 0);
            emit dataChanged(index(0, 0, parentIndex),
                             index(children - 1, kColumns - 1, parentIndex));
        }
    }
}

// Goes by the cached child counts; a merge task counts even without items.
bool TTaskListModel::AnySplit() const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const TTopRow& top) { return top.Merge || top.Children > 0; });
}

int TTaskListModel::CheckedCount() const {
    return tasks_.CheckedCount();
}

QString TTaskListModel::StatusText() const {
    if (tasks_.Count() == 0)
        return QStringLiteral("Please Add Files...");
    return QStringLiteral("Total %1 task(s), %2 Checked, Ready to Encoding...")
        .arg(tasks_.Count())
        .arg(tasks_.CheckedCount());
}

}  // namespace reelcast

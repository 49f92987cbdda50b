/*
 * Keeps a tree widget in step with the tasks a batch is running. ShowTasks matches rows to tasks
 * by the task address stored in each row, in two passes: it drops the rows whose task has gone,
 * then walks the running list, adding the rows it lacks and refreshing the figures of each. A row
 * that stays keeps its progress bar, which GaugeValue can read back.
 */
#include "ui/processing/RunningTasksView.h"

#include <QHeaderView>
#include <QProgressBar>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "engine/BatchSummary.h"
#include "profiles/TimeUtils.h"

namespace reelcast {

namespace {

enum class TRunningColumn : int { Task = 0, Progress, Speed, TimeLeft };

// The task's address is kept under this role in column 0; it serves only for comparison and is not
// followed from there.
constexpr int kTaskRole = Qt::UserRole + 1;

// The clamp comes before the cast because converting a double outside the range of uint32_t is
// undefined. So -3 gives 0 seconds, 59.9 gives 59 and an infinite estimate gives 4294967295.
QString TimeLeftText(double seconds) {
    constexpr double most = std::numeric_limits<uint32_t>::max();
    return SecondsToText(static_cast<uint32_t>(std::clamp(seconds, 0.0, most)));
}

}  // namespace

TRunningTasksView::TRunningTasksView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("RunningTasks"));
    setAccessibleName(QStringLiteral("Running Tasks"));
    setColumnCount(4);
    setHeaderLabels({QStringLiteral("Task"), QStringLiteral("Progress"), QStringLiteral("Speed"),
                     QStringLiteral("Time Left")});
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setUniformRowHeights(true);
    // With this off, the Task column alone takes up the spare width and the other three keep their
    // sizes.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(static_cast<int>(TRunningColumn::Task), QHeaderView::Stretch);
    header()->resizeSection(static_cast<int>(TRunningColumn::Progress), 150);
    header()->resizeSection(static_cast<int>(TRunningColumn::Speed), 70);
    header()->resizeSection(static_cast<int>(TRunningColumn::TimeLeft), 80);
}

void TRunningTasksView::ShowTasks(const std::vector<std::unique_ptr<TBatch::TRunning>>& running) {
    // Rows of tasks that ended go; the others keep their gauge.
    for (int row = topLevelItemCount() - 1; row >= 0; --row) {
        // Going from the last row up keeps the indices still to visit valid after a row is taken
        // out.
        const auto* task = topLevelItem(row)->data(0, kTaskRole).value<const void*>();
        const bool still = std::any_of(running.begin(), running.end(),
                                       [task](const auto& r) { return r->Task == task; });
        if (!still)
            std::unique_ptr<QTreeWidgetItem>(takeTopLevelItem(row)).reset();
    }
    // The surviving rows must be in the same relative order as the list. With rows A, B, C and
    // running tasks B, C, D, the first pass drops A, B and C match at 0 and 1, and D is inserted
    // at 2.
    for (size_t i = 0; i < running.size(); ++i) {
        const TBatch::TRunning& r = *running[i];
        const int row = static_cast<int>(i);
        QTreeWidgetItem* item = topLevelItem(row);
        if (!item || item->data(0, kTaskRole).value<const void*>() != r.Task) {
            item = new QTreeWidgetItem;
            item->setData(0, kTaskRole, QVariant::fromValue<const void*>(r.Task));
            insertTopLevelItem(row, item);
            auto* gauge = new QProgressBar;
            gauge->setObjectName(QStringLiteral("TaskGauge"));
            gauge->setRange(0, 100);
            gauge->setAccessibleName(QStringLiteral("Progress of %1").arg(TaskName(*r.Task)));
            // The item must already be in the tree, since the widget is attached by the item's
            // index; the tree then owns the gauge.
            setItemWidget(item, static_cast<int>(TRunningColumn::Progress), gauge);
        }
        TProcessInfoHelper& info = *r.Progress;
        item->setText(static_cast<int>(TRunningColumn::Task), TaskName(*r.Task));
        item->setText(static_cast<int>(TRunningColumn::Speed),
                      QStringLiteral("%1 fps").arg(info.AverageFps()));
        item->setText(static_cast<int>(TRunningColumn::TimeLeft),
                      TimeLeftText(info.RemainingSeconds()));
        auto* gauge = static_cast<QProgressBar*>(
            itemWidget(item, static_cast<int>(TRunningColumn::Progress)));
        // The cast cuts off the fraction: 0.999 shows as 99, and 100 appears only once the work is
        // complete.
        gauge->setValue(static_cast<int>(std::clamp(info.Fraction(), 0.0, 1.0) * 100));
    }
}

// A row outside the tree, or one without a gauge, gives -1, which no gauge can hold.
int TRunningTasksView::GaugeValue(int row) const {
    QTreeWidgetItem* item = topLevelItem(row);
    const auto* gauge = item ? qobject_cast<QProgressBar*>(
                                   itemWidget(item, static_cast<int>(TRunningColumn::Progress)))
                             : nullptr;
    return gauge ? gauge->value() : -1;
}

}  // namespace reelcast

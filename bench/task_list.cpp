// Usage: task_list PROFILE.xml FILE [ROWS [ROUNDS]]
// Fills the task list with ROWS (default 1000) tasks of FILE, scrolls it from top to bottom a
// mouse-wheel notch at a time and refreshes every row as a profile change does, drawing the whole
// visible list after each step. A plain QStandardItemModel holding the same cells, in a tree view
// set up the same way, does the same as the reference, in alternating rounds (default 5). Prints
// the medians over the rounds of the fill, the worst and the median step of each kind for both,
// and their ratios (reference 1.00x); exit code 1 when the list did not hold every task.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "ProgramLike.h"
#include "engine/ConvertTask.h"
#include "engine/TaskManager.h"
#include "profiles/Profile.h"
#include "ui/resources/ResourceForm.h"
#include "ui/tasklist/TaskListModel.h"
#include "ui/tasklist/TasksListView.h"

using namespace reelcast;

namespace {

constexpr int kRefreshes = 50;
constexpr QSize kViewSize(900, 600);

// Milliseconds a step took: wall time, and the CPU time of the window's thread, which does all
// the work of a step and is steadier than wall time on a busy machine.
struct TTime {
    double wall = 0, cpu = 0;
};

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

TTime Time(const std::function<void()>& step) {
    QElapsedTimer timer;
    const double cpu = ThreadCpuMs();
    timer.start();
    step();
    return {static_cast<double>(timer.nsecsElapsed()) / 1e6, ThreadCpuMs() - cpu};
}

double MedianOf(std::vector<double> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The steps of one kind.
struct TSteps {
    std::vector<TTime> times;
    TTime Worst() const {
        TTime worst;
        for (const TTime& t : times)
            worst = {std::max(worst.wall, t.wall), std::max(worst.cpu, t.cpu)};
        return worst;
    }
    TTime Median() const {
        std::vector<double> wall, cpu;
        for (const TTime& t : times) {
            wall.push_back(t.wall);
            cpu.push_back(t.cpu);
        }
        return {MedianOf(wall), MedianOf(cpu)};
    }
};

// One round: filling (until the first drawing is done), scrolling and refreshing.
struct TRound {
    TTime fill;
    TSteps scroll, refresh;
};

// Fills, then scrolls from top to bottom and refreshes at positions spread over the list.
TRound Exercise(QTreeView& view, const std::function<void()>& fill,
                const std::function<void()>& refresh) {
    TRound round;
    QWidget* viewport = view.viewport();
    QApplication::processEvents();  // shown and laid out before the clock starts
    round.fill = Time([&] {
        fill();
        view.doItemsLayout();  // what the event loop would do next
        viewport->repaint();
    });
    QScrollBar* bar = view.verticalScrollBar();
    const int notch = bar->singleStep() * QApplication::wheelScrollLines();
    bar->setValue(bar->minimum());
    while (bar->value() < bar->maximum()) {
        round.scroll.times.push_back(Time([&] {
            bar->setValue(bar->value() + notch);
            viewport->repaint();
        }));
    }
    for (int i = 0; i < kRefreshes; ++i) {
        bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) * i / (kRefreshes - 1));
        viewport->repaint();
        round.refresh.times.push_back(Time([&] {
            refresh();
            viewport->repaint();
        }));
    }
    return round;
}

// The medians over the rounds of one figure.
TTime Median(const std::vector<TRound>& rounds, TTime (*figure)(const TRound&)) {
    std::vector<double> wall, cpu;
    for (const TRound& round : rounds) {
        wall.push_back(figure(round).wall);
        cpu.push_back(figure(round).cpu);
    }
    return {MedianOf(wall), MedianOf(cpu)};
}

std::vector<std::unique_ptr<TConvertTaskBase>> MakeTasks(const TVideoInfoReader& info,
                                                         const TProfile& profile, int count) {
    std::vector<std::unique_ptr<TConvertTaskBase>> tasks;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("clip%1").arg(i, 4, 10, QLatin1Char('0'));
        auto task = std::make_unique<TVideoConvertTask>(QStringLiteral("/videos/") + name +
                                                        QStringLiteral(".mp4"));
        task->VideoInfo = info;
        task->ApplyProfile(profile);
        task->OutputFile = QStringLiteral("/output/") + name + u'.' + profile.Ext;
        tasks.push_back(std::move(task));
    }
    return tasks;
}

// What the task list shows in one cell, kept to fill the reference again each round.
struct TCell {
    QString text;
    QVariant icon, alignment, toolTip, check;
    Qt::ItemFlags flags;
};
using TCells = std::vector<std::vector<TCell>>;

TCells CopyCells(const TTaskListModel& tasks) {
    TCells rows;
    for (int row = 0; row < tasks.rowCount(); ++row) {
        std::vector<TCell>& cells = rows.emplace_back();
        for (int column = 0; column < tasks.columnCount(); ++column) {
            const QModelIndex index = tasks.index(row, column);
            cells.push_back({tasks.data(index, Qt::DisplayRole).toString(),
                             tasks.data(index, Qt::DecorationRole),
                             tasks.data(index, Qt::TextAlignmentRole),
                             tasks.data(index, Qt::ToolTipRole),
                             tasks.data(index, Qt::CheckStateRole), tasks.flags(index)});
        }
    }
    return rows;
}

// The rows of the reference, its model taking the items.
QList<QList<QStandardItem*>> MakeItems(const TCells& rows) {
    QList<QList<QStandardItem*>> items;
    for (const auto& cells : rows) {
        QList<QStandardItem*>& row = items.emplaceBack();
        for (const TCell& cell : cells) {
            auto* item = new QStandardItem(cell.text);
            item->setData(cell.icon, Qt::DecorationRole);
            item->setData(cell.alignment, Qt::TextAlignmentRole);
            item->setData(cell.toolTip, Qt::ToolTipRole);
            item->setFlags(cell.flags);
            if (cell.check.isValid())
                item->setCheckState(cell.check.value<Qt::CheckState>());
            row.append(item);
        }
    }
    return items;
}

// The reference view: the task list's settings and column widths on a plain tree view.
void SetUpLike(QTreeView& reference, const TTasksListView& list) {
    reference.setSelectionMode(list.selectionMode());
    reference.setSelectionBehavior(list.selectionBehavior());
    reference.setUniformRowHeights(list.uniformRowHeights());
    reference.setRootIsDecorated(list.rootIsDecorated());
    reference.setAllColumnsShowFocus(list.allColumnsShowFocus());
    reference.setEditTriggers(list.editTriggers());
    reference.setTextElideMode(list.textElideMode());
    reference.header()->setStretchLastSection(false);
    for (int column = 0; column < list.header()->count(); ++column) {
        reference.header()->setSectionResizeMode(column, list.header()->sectionResizeMode(column));
        reference.header()->resizeSection(column, list.header()->sectionSize(column));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    bool rowsOk = true, roundsOk = true;
    const int rows = args.size() > 2 ? args[2].toInt(&rowsOk) : 1000;
    const int rounds = args.size() > 3 ? args[3].toInt(&roundsOk) : 5;
    if (args.size() < 2 || !rowsOk || !roundsOk || rows < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: task_list PROFILE.xml FILE [ROWS [ROUNDS]]\n");
        return 2;
    }
    TResourceForm resources;
    if (!bench::StartLikeTheProgram(resources, "task_list"))
        return 1;
    TProfile profile;
    if (!profile.LoadFromFile(args[0])) {
        std::fprintf(stderr, "task_list: %s is not a usable profile\n", qPrintable(args[0]));
        return 2;
    }
    TVideoInfoReader info(args[1]);
    if (!info.Read()) {
        std::fprintf(stderr, "task_list: %s cannot be read\n", qPrintable(args[1]));
        return 1;
    }

    TTaskListModel tasks(GetTaskManager());
    TTasksListView list;
    list.SetTaskModel(&tasks);
    list.resize(kViewSize);
    list.show();
    tasks.AddTasks(MakeTasks(info, profile, rows));
    const TCells cells = CopyCells(tasks);
    tasks.ClearAll();

    QStandardItemModel plain(0, tasks.columnCount());
    for (int column = 0; column < tasks.columnCount(); ++column)
        plain.setHeaderData(column, Qt::Horizontal,
                            tasks.headerData(column, Qt::Horizontal, Qt::DisplayRole));
    QTreeView reference;
    reference.setModel(&plain);
    SetUpLike(reference, list);
    reference.resize(kViewSize);
    reference.show();

    // Alternating rounds, so that a busy moment of the machine falls on both alike.
    std::vector<TRound> ours, theirs;
    bool complete = true;
    for (int round = 0; round < rounds; ++round) {
        auto made = MakeTasks(info, profile, rows);
        ours.push_back(Exercise(
            list, [&] { tasks.AddTasks(std::move(made)); }, [&] { tasks.RefreshRows(); }));
        complete = complete && tasks.rowCount() == rows;
        tasks.ClearAll();

        auto items = MakeItems(cells);
        theirs.push_back(Exercise(
            reference,
            [&] {
                for (auto& row : items)
                    plain.appendRow(row);
            },
            [&] {
                emit plain.dataChanged(plain.index(0, 0),
                                       plain.index(plain.rowCount() - 1, plain.columnCount() - 1));
            }));
        plain.removeRows(0, plain.rowCount());
    }

    std::printf(
        "A task list of %d rows against a QStandardItemModel of the same cells "
        "(medians of %d rounds):\n",
        rows, rounds);
    std::printf("  %-30s %25s %25s\n", "", "CPU of the window's thread", "wall");
    const auto print = [&](const char* what, TTime (*figure)(const TRound&)) {
        const TTime mine = Median(ours, figure), reference = Median(theirs, figure);
        std::printf("  %-30s %7.2f ms ref %7.2f (%5.2fx) %7.2f ms ref %7.2f (%5.2fx)\n", what,
                    mine.cpu, reference.cpu, reference.cpu > 0 ? mine.cpu / reference.cpu : 0.0,
                    mine.wall, reference.wall,
                    reference.wall > 0 ? mine.wall / reference.wall : 0.0);
    };
    print("fill and first drawing", [](const TRound& r) { return r.fill; });
    print("scroll step (3 rows), worst", [](const TRound& r) { return r.scroll.Worst(); });
    print("scroll step (3 rows), median", [](const TRound& r) { return r.scroll.Median(); });
    print("refresh of every row, worst", [](const TRound& r) { return r.refresh.Worst(); });
    print("refresh of every row, median", [](const TRound& r) { return r.refresh.Median(); });
    return complete ? 0 : 1;
}

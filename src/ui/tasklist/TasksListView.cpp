/*
 * Shows the task model as a tree with fixed column rules, and paints a picture in its place while
 * there are no tasks. SetTaskModel ties the view to the model: from then on each insertion,
 * removal, move or reset of rows runs UpdateLook, which fits the heading, check column and tree
 * lines to the rows. Painting asks the model for its row count afresh, so it keeps no flag for the
 * empty state. Dragged files are tested the same way at every stage of a drag, and a drop only
 * emits a signal; adding tasks is left to whoever receives it.
 */
#include "ui/tasklist/TasksListView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>

#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "ui/tasklist/NewTasks.h"
#include "ui/tasklist/TaskListModel.h"

namespace reelcast {

namespace {

constexpr int kCheckWidth = 38;
// The tree lines are drawn inside the check column, the first one, so it needs more room while
// they show.
constexpr int kSplitCheckWidth = 75;

int Column(TTaskColumn column) {
    return static_cast<int>(column);
}

}  // namespace

TTasksListView::TTasksListView(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("TasksList"));
    setAccessibleName(QStringLiteral("Tasks"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(false);
    setUniformRowHeights(true);  // keeps long lists quick
    setAlternatingRowColors(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setAllColumnsShowFocus(true);
    setRootIsDecorated(false);
    setItemsExpandable(true);
    header()->setObjectName(QStringLiteral("TasksListColumns"));
    header()->setAccessibleName(QStringLiteral("Task list columns"));
    header()->setSectionsMovable(false);
    // Spare width goes to the two stretching columns, source and output, and not to the status
    // column at the end.
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(24);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
}

// The model goes in before the columns are set up, because the header has no sections to address
// until it knows the model's column count. The check column gets its width in UpdateLook.
void TTasksListView::SetTaskModel(TTaskListModel* model) {
    tasks_ = model;
    setModel(model);
    QHeaderView* head = header();
    head->setSectionResizeMode(Column(TTaskColumn::Check), QHeaderView::Fixed);
    head->setSectionResizeMode(Column(TTaskColumn::SourceFile), QHeaderView::Stretch);
    head->setSectionResizeMode(Column(TTaskColumn::Duration), QHeaderView::Fixed);
    head->setSectionResizeMode(Column(TTaskColumn::TargetProfile), QHeaderView::Interactive);
    head->setSectionResizeMode(Column(TTaskColumn::DestFile), QHeaderView::Stretch);
    head->setSectionResizeMode(Column(TTaskColumn::EstimateSize), QHeaderView::Fixed);
    head->setSectionResizeMode(Column(TTaskColumn::Status), QHeaderView::Interactive);
    head->resizeSection(Column(TTaskColumn::Duration), 70);
    head->resizeSection(Column(TTaskColumn::TargetProfile), 120);
    head->resizeSection(Column(TTaskColumn::EstimateSize), 100);
    // Long reasons are cut short here; the cell's tooltip and the end of the batch say them whole.
    head->resizeSection(Column(TTaskColumn::Status), 120);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TTasksListView::UpdateLook);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TTasksListView::UpdateLook);
    connect(model, &QAbstractItemModel::rowsMoved, this, &TTasksListView::UpdateLook);
    connect(model, &QAbstractItemModel::modelReset, this, &TTasksListView::UpdateLook);
    // The signals tell only of later changes; this call covers rows the model already holds.
    UpdateLook();
}

void TTasksListView::SetBackground(const QImage& picture) {
    background_ = picture;
    viewport()->update();
}

// Does nothing until a model is set. Otherwise it works everything out again from the model, so it
// may be called at any time and repeated freely.
void TTasksListView::UpdateLook() {
    if (!tasks_)
        return;
    const bool empty = tasks_->rowCount() == 0;
    header()->setVisible(!empty);
    const bool split = tasks_->AnySplit();
    header()->resizeSection(Column(TTaskColumn::Check), split ? kSplitCheckWidth : kCheckWidth);
    setRootIsDecorated(split);
    // Opens every row after each change, including those the user had closed, so new segment rows
    // are seen at once.
    if (split)
        expandAll();
    viewport()->update();
}

// With no rows the tree's own painting is skipped entirely. The black fill comes first because the
// picture may be smaller than the view or missing.
void TTasksListView::paintEvent(QPaintEvent* event) {
    if (tasks_ && tasks_->rowCount() == 0) {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), Qt::black);
        if (!background_.isNull()) {
            // Measured in screen units, not pixels: a 1600x800 picture with a ratio of 2 takes
            // 800x400. It is centred and never scaled to the view, so a larger one is cut at its
            // edges.
            QRect place(QPoint(0, 0), background_.deviceIndependentSize().toSize());
            place.moveCenter(viewport()->rect().center());
            painter.drawImage(place, background_);
        }
        return;
    }
    QTreeView::paintEvent(event);
}

// The base class is not called, as it would ask the model whether it takes the data; here the file
// list alone decides.
void TTasksListView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData() && !DroppedFiles(*event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

// Repeats the test because each move is answered separately, and a refusal here would block the
// drop.
void TTasksListView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData() && !DroppedFiles(*event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTasksListView::dropEvent(QDropEvent* event) {
    const QStringList files = event->mimeData() ? DroppedFiles(*event->mimeData()) : QStringList();
    // Refusing an empty list means FilesDropped carries at least one path.
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit FilesDropped(files);
}

// Tries the dense picture first and falls back to the plain one when the screen is not dense, or
// the dense file is missing or cannot be read.
QImage LoadTaskBackground() {
    const QString folder = GetProgramFolder() + ProductInfo().SkinPath + QStringLiteral("Images/");
    const QString path = folder + QStringLiteral("MainBackground.jpg");
    const QString dense = folder + QStringLiteral("MainBackground@2x.jpg");
    QImage picture;
    // Dense screens take the copy drawn at twice the size, shown at the same size.
    if (qApp && qApp->devicePixelRatio() > 1 && QFileInfo(dense).isFile() && picture.load(dense)) {
        // Without the ratio the picture would be laid out at twice its intended width and height.
        picture.setDevicePixelRatio(2);
        return picture;
    }
    // A missing file falls through to the return below with the picture still null, so a missing
    // and an unreadable file look the same to the caller.
    if (QFileInfo(path).isFile() && !picture.load(path))
        return {};
    return picture;
}

}  // namespace reelcast

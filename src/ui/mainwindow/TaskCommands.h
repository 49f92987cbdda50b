#pragma once

#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

class QWidget;

namespace reelcast {

class TConvertTaskBase;
class TSettingsFrame;
class TTaskListModel;
class TTasksListView;

// The commands that fill, empty and order the task list: files from the open dialog, a folder
// search, a merge, a drop or the command line become tasks with the settings frame's current
// profile; rows are removed, cleared and moved. Each command ends by telling Changed, after
// which the window refreshes the rows and the states of its actions.
class TTaskCommands : public QObject {
    Q_OBJECT
  public:
    TTaskCommands(QWidget* window, TTaskListModel& model, TTasksListView& view,
                  TSettingsFrame& settings);

    void AddFiles();
    void AddFolder();
    void MergeFiles();
    // Files from a drop or the command line; the window waits meanwhile.
    void AddPaths(const QStringList& paths);
    void RemoveSelected();
    void ClearAll();
    void MoveUp();
    void MoveDown();
    void SelectAll();

  signals:
    void Changed();

  private:
    // Reads the files and adds a task for each readable one; they end up selected.
    void AddTasks(const QStringList& paths);
    void AddAndSelect(std::vector<std::unique_ptr<TConvertTaskBase>> tasks);

    QWidget* window_;
    TTaskListModel& model_;
    TTasksListView& view_;
    TSettingsFrame& settings_;
};

}  // namespace reelcast

#pragma once

#include <QModelIndexList>
#include <QObject>

#include "backends/VideoInfoReader.h"

class QWidget;

namespace reelcast {

class TMainActions;
class TTaskListModel;
class TVideoConvertTask;

// Which decoder reads the files: the program-wide choice new files are read with (three radio
// actions kept in the settings), and the choice for tasks already in the list together with
// their video and audio streams.
class TDecoderChoice : public QObject {
    Q_OBJECT
  public:
    TDecoderChoice(QWidget* window, TMainActions& actions, TTaskListModel& model);

    // Switches the tasks of the rows, in order, to the decoder; each task with several streams
    // takes its first streams or, when the settings say so, the ones the user chooses. Tells the
    // user when a task cannot be read with that decoder.
    void SetTasksDecoder(const QModelIndexList& rows, TDecoderKind kind);
    // Reads the row's task with the built-in decoder and lets the user choose its streams.
    void SelectStreams(const QModelIndex& row);

  private:
    // False when the task could not be switched.
    [[nodiscard]] bool SwitchTask(TVideoConvertTask& task, TDecoderKind kind, bool askStreams);

    QWidget* window_;
    TTaskListModel& model_;
};

}  // namespace reelcast

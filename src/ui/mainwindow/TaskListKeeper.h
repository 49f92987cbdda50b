#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "core/Result.h"

namespace reelcast {

class TTaskListModel;
class TTaskManager;

// Keeps the task list in its file between runs: every change the list shows (a task added,
// removed, moved, checked or edited in any way) is written within half a second, and at start
// the list comes back as it was left.
class TTaskListKeeper : public QObject {
    Q_OBJECT
  public:
    TTaskListKeeper(TTaskListModel& model, TTaskManager& tasks, QString file,
                    QObject* parent = nullptr);

    const QString& File() const { return file_; }
    // Puts the kept tasks at the end of the list; what came back, in words for the status line
    // ("3 tasks restored"), empty when nothing was kept.
    QString Restore();
    // Writes the list now when it differs from the file. False with why, when it could not.
    TResult SaveNow();
    // Tasks checked and not yet converted, which closing would leave for next time.
    int Unfinished() const;
    // Writes the list without the unfinished tasks and keeps nothing from then on.
    TResult ForgetUnfinished();
    // Whether a change is waiting to be written.
    [[nodiscard]] bool Pending() const { return timer_.isActive(); }

  signals:
    // Writing the file failed; words for the status line.
    void WriteFailed(const QString& words);

  private:
    void Changed();
    void WriteAfterChange();
    TResult Write(const QByteArray& bytes);

    TTaskListModel& model_;
    TTaskManager& tasks_;
    QString file_;
    QTimer timer_;
    QByteArray written_;  // what the file holds, as far as the program knows
    bool keeping_ = true;
};

}  // namespace reelcast

#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace reelcast {

class TConvertTaskBase;

// The name a task goes by in messages: its source file's, or a merge's output's.
QString TaskName(const TConvertTaskBase& task);

// What a batch made of its tasks, gathered as each one ends.
class TBatchSummary {
  public:
    struct TFailedTask {
        QString Name;
        QString Reason;
    };

    // The task's outcome, once its run has ended.
    void Add(const TConvertTaskBase& task);

    int Converted() const { return converted_; }
    int Stopped() const { return stopped_; }
    const std::vector<TFailedTask>& Failed() const { return failed_; }
    // Every file written, in the order the tasks ended.
    const QStringList& Outputs() const { return outputs_; }
    // "2 converted, 1 failed"; a stop is counted too ("1 stopped").
    QString CountsText() const;

  private:
    int converted_ = 0;
    int stopped_ = 0;
    std::vector<TFailedTask> failed_;
    QStringList outputs_;
};

}  // namespace reelcast

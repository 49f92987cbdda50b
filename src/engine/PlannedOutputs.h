#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace reelcast {

class TConvertTaskBase;

// The names the outputs of the listed tasks will get when the checked ones are converted in the
// list's order, as the engine names them: a name that a file has already, or that an earlier
// task will take, gets the next free number.
class TPlannedOutputs {
  public:
    void Plan(const std::vector<std::unique_ptr<TConvertTaskBase>>& tasks);
    // The path of the task's one output (index -1) or of its piece at index; empty where the
    // names are made while it runs (a split by size) or the piece is not converted.
    QString Of(const TConvertTaskBase* task, int index = -1) const;

  private:
    // Index 0 is the task's own output, then one per piece.
    QHash<const TConvertTaskBase*, std::vector<QString>> planned_;
};

}  // namespace reelcast

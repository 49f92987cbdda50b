/*
 * Tallies ended tasks by the kind of their outcome and words the totals, keeping a name and reason
 * for failures alone.
 */
#include "engine/BatchSummary.h"

#include "engine/ConvertTask.h"

namespace reelcast {

namespace {

QString FileNameOf(const QString& path) {
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole path.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

}  // namespace

QString TaskName(const TConvertTaskBase& task) {
    if (const auto* convert = dynamic_cast<const TVideoConvertTask*>(&task))
        return FileNameOf(convert->SourceFile);
    return FileNameOf(task.OutputFile);
}

void TBatchSummary::Add(const TConvertTaskBase& task) {
    const TTaskOutcome& outcome = task.Outcome;
    // Taken whatever the kind: a task that failed or was stopped may have completed pieces before.
    outputs_ << outcome.Outputs;
    switch (outcome.Kind) {
        case TOutcomeKind::Converted:
            ++converted_;
            break;
        case TOutcomeKind::Stopped:
            ++stopped_;
            break;
        case TOutcomeKind::Failed:
            failed_.push_back({TaskName(task), outcome.Reason});
            break;
        case TOutcomeKind::None:
        case TOutcomeKind::Converting:
            break;
    }
}

QString TBatchSummary::CountsText() const {
    QString text = QStringLiteral("%1 converted, %2 failed").arg(converted_).arg(failed_.size());
    // Zero failures are still told, zero stops are not: 2, 0 and 0 give "2 converted, 0 failed".
    if (stopped_ > 0)
        text += QStringLiteral(", %1 stopped").arg(stopped_);
    return text;
}

}  // namespace reelcast

/*
 * Works out, for a list of tasks, the path each output would be written to, and answers lookups
 * from that stored plan. Plan walks the tasks in order with one growing set of taken names, so a
 * task's name depends on those before it. Each candidate is also checked against the disk. Of
 * reads only the last finished plan, so a change to the tasks or the disk shows after the next
 * call to Plan.
 */
#include "engine/PlannedOutputs.h"

#include <sys/stat.h>

#include <QFile>
#include <QSet>

#include "core/OutputFile.h"
#include "engine/ConvertTask.h"

namespace reelcast {

namespace {

// Past this many taken names a guess is not worth the disk's time.
constexpr int kMaxNumber = 1000;

// lstat does not follow links, so a symbolic link whose target is gone still counts as a taken
// name.
bool OnDisk(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Tries numbers from 0 up and takes the first name that is neither planned nor on disk, and whose
// temporary file is not there either. When all of them are taken, wanted comes back unchanged.
QString FreeName(const QString& wanted, const QSet<QString>& taken) {
    for (int n = 0; n < kMaxNumber; ++n) {
        const QString candidate = NumberedName(wanted, n);
        if (!taken.contains(candidate) && !OnDisk(candidate) &&
            !OnDisk(TemporaryNameFor(candidate)))
            return candidate;
    }
    return wanted;
}

}  // namespace

void TPlannedOutputs::Plan(const std::vector<std::unique_ptr<TConvertTaskBase>>& tasks) {
    QHash<const TConvertTaskBase*, std::vector<QString>> planned;
    QSet<QString> taken;
    for (const auto& owned : tasks) {
        const TConvertTaskBase* task = owned.get();
        // This reference stays good through the round because nothing else is inserted into
        // planned until the next task.
        std::vector<QString>& names = planned[task];
        // A running task's files are its own already: what was planned for it stays.
        if (task->Outcome.Kind == TOutcomeKind::Converting) {
            names = planned_.value(task);
            for (const QString& name : names)
                taken.insert(name);
            continue;
        }
        auto plan = [&](const QString& wanted) {
            const QString name = FreeName(wanted, taken);
            // Only a task that will run takes its names from those after it.
            if (task->Checked)
                taken.insert(name);
            return name;
        };
        const TSplitInfo& split = task->SplitInfo;
        const bool merge = dynamic_cast<const TVideoMergeTask*>(task) != nullptr;
        // The order of these cases matters: a merge has one output even when its split settings
        // are active.
        if (task->OutputFile.isEmpty()) {
            names.emplace_back();
        } else if (merge || !split.IsSplitActive()) {
            names.push_back(plan(task->OutputFile));
        } else if (split.SplitMode == TSplitMode::BySize) {
            names.emplace_back();
        } else if (split.WholeOne) {
            names.push_back(plan(SegmentOutputPath(*task, split.FirstCheckedSegment())));
        } else {
            // Slot 0 stays empty, and unchecked pieces get an empty slot too, so piece i is found
            // at i + 1. With pieces 0 and 2 of three checked, the slots are empty, name, empty,
            // name.
            names.emplace_back();
            for (size_t i = 0; i < split.Segments.size(); ++i)
                names.push_back(split.Segments[i]->Checked
                                    ? plan(SegmentOutputPath(*task, static_cast<int>(i)))
                                    : QString());
        }
    }
    // Replaced only now, since running tasks took their names from the old plan above; tasks no
    // longer listed drop out here.
    planned_ = std::move(planned);
}

QString TPlannedOutputs::Of(const TConvertTaskBase* task, int index) const {
    const auto found = planned_.constFind(task);
    if (found == planned_.cend())
        return {};
    // Index -1 becomes slot 0. Anything lower wraps to a huge value and fails the bound check.
    const size_t at = static_cast<size_t>(index + 1);
    return at < found->size() ? (*found)[at] : QString();
}

}  // namespace reelcast

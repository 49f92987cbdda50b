#pragma once

// What reelcast-cli prints without converting: a profile's parameters (--show-profile), what
// sources hold (--scan) and the tasks as they would run (--dry-run).
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace reelcast {

class TProfile;
class TConvertTaskBase;
class TPlannedOutputs;

// The names the outputs of a task would get: its one output, or one per piece converted; none
// where they are made while it runs (a split by size).
QStringList PlannedOutputsOf(const TPlannedOutputs& planned, const TConvertTaskBase& task);
// The pieces the task's plan converts.
int PieceCount(const TConvertTaskBase& task);

// The profile a -p value names: a catalogue entry (the user's own ones too), or a profile file.
// Empty name: entry 0/0/0.
bool LoadProfile(const QString& wanted, TProfile& profile, QString& error);

// Every parameter as the settings grid shows it: key, friendly name, type, default, range and
// choices.
void PrintProfile(const TProfile& profile, bool json);

// What the media reader knows of each file; 1 when one of them cannot be read, else 0.
int ScanFiles(const QStringList& files, bool json);

// The tasks as they would run, with the names their outputs would get.
void PrintDryRun(const std::vector<std::unique_ptr<TConvertTaskBase>>& tasks, bool json);

}  // namespace reelcast

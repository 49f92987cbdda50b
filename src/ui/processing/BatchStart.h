#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "core/Settings.h"

class QWidget;

namespace reelcast {

class TProfile;

// How a batch starts. The main window adds files through the analysis window and ends "Convert
// Now!" in ConvertCheckedTasks; tests, scripts/screenshots and the bench put tasks into the task
// manager directly with AddFilesToTaskManager.

// Reads each file with the decoders mode allows and appends a checked task that converts it with
// a copy of profile into outputFolder (ending in "/") under its base name and the profile's
// extension. Returns the files that cannot be read; no task is made for them.
QStringList AddFilesToTaskManager(const QStringList& files, const TProfile& profile,
                                  const QString& outputFolder,
                                  TUsingDecodingMode mode = TUsingDecodingMode::Automatic);

// Converts the checked tasks of the task manager in the processing window, shown modally over
// owner; changed is told whenever a task starts or ends.
void ConvertCheckedTasks(QWidget* owner, const std::function<void()>& changed = {});

}  // namespace reelcast

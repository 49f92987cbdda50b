#pragma once

#include <QString>
#include <QStringList>

#include "core/Settings.h"

class QWidget;

namespace reelcast {

class TProfile;

// How a batch starts. The main window adds files through the analysis window and ends "Convert
// Now!" in StartBatch; tests, scripts/screenshots and the bench put tasks into the task
// manager directly with AddFilesToTaskManager.

// Reads each file with the decoders mode allows and appends a checked task that converts it with
// a copy of profile into outputFolder (ending in "/") under its base name and the profile's
// extension, as the task factory makes it. Returns the files that cannot be read or used; no
// task is made for them.
QStringList AddFilesToTaskManager(const QStringList& files, const TProfile& profile,
                                  const QString& outputFolder,
                                  TUsingDecodingMode mode = TUsingDecodingMode::Automatic);

class TProcessingForm;

// Shows the processing window over owner without holding owner up, converting the checked tasks
// of the task manager; the window goes once the batch is over and what follows it is done.
TProcessingForm* StartBatch(QWidget* owner);

// The same, returning once the window has gone (scripts and the bench).
void ConvertCheckedTasks(QWidget* owner);

}  // namespace reelcast

#pragma once

#include <QStringList>
#include <memory>
#include <vector>

#include "core/Settings.h"

class QMimeData;
class QWidget;

namespace reelcast {

class TConvertTaskBase;
class TProfile;
class TVideoMergeTask;

// What new tasks are made with: the current profile (each task takes a copy), the folder the
// outputs go to (ending in "/") and the decoder choice for reading the files.
struct TNewTaskSettings {
    const TProfile* Profile = nullptr;
    QString OutputFolder;
    TUsingDecodingMode DecodingMode = TUsingDecodingMode::Automatic;
};

// Reads the files in the analysis window, which lists those that cannot be used, and makes a
// task of each other one through the task factory, in order: titled after the file, with the
// profile and an output in the output folder. None without a profile.
std::vector<std::unique_ptr<TConvertTaskBase>> MakeConvertTasks(QWidget* owner,
                                                                const QStringList& paths,
                                                                const TNewTaskSettings& settings);

// One task that joins the files that can be used, in order, into the task factory's merged
// output, "<folder><first file's name>(MergedVideo).<ext>"; none without a profile or a usable
// file.
std::unique_ptr<TVideoMergeTask> MakeMergeTask(QWidget* owner, const QStringList& paths,
                                               const TNewTaskSettings& settings);

// The local files of a drop, in order; folders are left out. Empty for anything but a list of
// local addresses.
QStringList DroppedFiles(const QMimeData& data);

// The files named on the program's command line ("reelcast FILE..."; the first argument is the
// program), as absolute paths; names that are not files are left out.
QStringList CommandLineFiles(const QStringList& arguments);

}  // namespace reelcast

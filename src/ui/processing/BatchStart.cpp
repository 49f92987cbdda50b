/*
 * Fills the task manager with tasks for a list of files and runs the checked ones in a modal
 * processing window.
 */
#include "ui/processing/BatchStart.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

#include "backends/DecoderModeMap.h"
#include "engine/ConvertTask.h"
#include "engine/TaskManager.h"
#include "ui/base/ModalDialogs.h"
#include "ui/processing/ProcessingForm.h"

namespace reelcast {

QStringList AddFilesToTaskManager(const QStringList& files, const TProfile& profile,
                                  const QString& outputFolder, TUsingDecodingMode mode) {
    QStringList unreadable;
    QDir().mkpath(outputFolder);  // an output that cannot be opened fails its task
    for (const QString& file : files) {
        auto task = std::make_unique<TVideoConvertTask>(QFileInfo(file).absoluteFilePath());
        const bool read = mode == TUsingDecodingMode::BuiltInOnly
                              ? task->VideoInfo.Read(true, BuiltInOnly)
                          : mode == TUsingDecodingMode::DirectShowOnly
                              ? task->VideoInfo.Read(true, DirectShowOnly)
                              : task->VideoInfo.Read();
        // The unread task is dropped here with its unique_ptr. The caller gets the path back as it
        // was passed in, not in the absolute form the task uses.
        if (!read) {
            unreadable << file;
            continue;
        }
        task->ApplyProfile(profile);
        // completeBaseName cuts only the last extension: "clip.part1.avi" with the extension "mp4"
        // becomes "clip.part1.mp4". The folder is joined as it stands, hence the "/" it must end
        // in.
        task->OutputFile = outputFolder + QFileInfo(file).completeBaseName() + u'.' + profile.Ext;
        GetTaskManager().Add(std::move(task));
    }
    return unreadable;
}

void ConvertCheckedTasks(QWidget* owner) {
    TProcessingForm form(owner);
    ShowModal(form);
}

}  // namespace reelcast

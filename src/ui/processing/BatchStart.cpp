#include "ui/processing/BatchStart.h"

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
    for (const QString& file : files) {
        auto task = std::make_unique<TVideoConvertTask>(QFileInfo(file).absoluteFilePath());
        const bool read = mode == TUsingDecodingMode::BuiltInOnly
                              ? task->VideoInfo.Read(true, BuiltInOnly)
                          : mode == TUsingDecodingMode::DirectShowOnly
                              ? task->VideoInfo.Read(true, DirectShowOnly)
                              : task->VideoInfo.Read();
        if (!read) {
            unreadable << file;
            continue;
        }
        task->ApplyProfile(profile);
        task->OutputFile = outputFolder + QFileInfo(file).completeBaseName() + u'.' + profile.Ext;
        GetTaskManager().Add(std::move(task));
    }
    return unreadable;
}

void ConvertCheckedTasks(QWidget* owner, const std::function<void()>& changed) {
    TProcessingForm form(owner);
    if (changed)
        QObject::connect(&form, &TProcessingForm::TasksChanged, &form, changed);
    ShowModal(form);
}

}  // namespace reelcast

#include "ui/processing/BatchStart.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <memory>

#include "backends/DecoderModeMap.h"
#include "engine/ConvertTask.h"
#include "engine/TaskManager.h"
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

TProcessingForm* StartBatch(QWidget* owner) {
    auto* form = new TProcessingForm(owner);
    // It closes itself when the batch is over, and goes once what follows it is done.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    return form;
}

void ConvertCheckedTasks(QWidget* owner) {
    QEventLoop loop;
    QPointer<TProcessingForm> form = StartBatch(owner);
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (form)
        loop.exec();
}

}  // namespace reelcast

/*
 * Turns files into tasks of the shared task manager and opens the window that converts them.
 * Reading comes first, then the factory makes tasks from all readable sources together, and only
 * those it made are added. The blocking start wraps the ordinary one in a local event loop.
 */
#include "ui/processing/BatchStart.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <memory>

#include "backends/DecoderModeMap.h"
#include "engine/ConvertTask.h"
#include "engine/TaskFactory.h"
#include "engine/TaskManager.h"
#include "ui/processing/ProcessingForm.h"

namespace reelcast {

QStringList AddFilesToTaskManager(const QStringList& files, const TProfile& profile,
                                  const QString& outputFolder, TUsingDecodingMode mode) {
    QStringList unreadable;
    std::vector<std::unique_ptr<TVideoConvertTask>> sources;
    for (const QString& file : files) {
        TReadSource read = ReadSource(file, mode);
        if (read.Task)
            sources.push_back(std::move(read.Task));
        else
            unreadable << file;
    }
    TTaskOptions options;
    options.Profile = &profile;
    options.OutputFolder = outputFolder;
    options.DecodingMode = mode;
    TNewTasks made = MakeTasks(std::move(sources), options);
    // Files refused by the factory follow those that could not be read, so the result need not
    // keep the order of files.
    for (const TFileProblem& problem : made.Problems)
        unreadable << problem.File;
    for (auto& task : made.Tasks)
        GetTaskManager().Add(std::move(task));
    return unreadable;
}

TProcessingForm* StartBatch(QWidget* owner) {
    auto* form = new TProcessingForm(owner);
    // It closes itself when the batch is over, and goes once what follows it is done.
    form->setAttribute(Qt::WA_DeleteOnClose);
    // Showing only queues the batch's start, so a caller can still connect to the returned form
    // before any task starts.
    form->show();
    return form;
}

void ConvertCheckedTasks(QWidget* owner) {
    QEventLoop loop;
    QPointer<TProcessingForm> form = StartBatch(owner);
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    // A form already gone sends no further destroyed signal, and the loop would never quit.
    if (form)
        loop.exec();
}

}  // namespace reelcast

/*
 * Turns file paths from the user into conversion or merge tasks, and collects such paths from a
 * drop or the command line. Both task makers first pass the paths through ReadFiles, which shows
 * the analysis dialog, and then name the output after the source. Without a profile they make
 * nothing and show no dialog.
 */
#include "ui/tasklist/NewTasks.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "engine/ConvertTask.h"
#include "profiles/Profile.h"
#include "ui/analysis/AnalysisVideoInfoForm.h"
#include "ui/base/ModalDialogs.h"

namespace reelcast {

namespace {

using TaskList = TAnalysisVideoInfoForm::TaskList;

QString BaseName(const QString& path) {
    return QFileInfo(path).completeBaseName();
}

// The tasks whose files could be read.
TaskList ReadFiles(QWidget* owner, const QStringList& paths, TUsingDecodingMode mode) {
    TaskList tasks;
    for (const QString& path : paths)
        tasks.push_back(std::make_unique<TVideoConvertTask>(path));
    if (tasks.empty())
        return tasks;
    // The dialog works on this very list, so the caller gets the tasks as the dialog leaves them.
    TAnalysisVideoInfoForm analysis(owner, tasks);
    analysis.UseDecodingMode(mode);
    ShowModal(analysis);
    return tasks;
}

}  // namespace

std::vector<std::unique_ptr<TConvertTaskBase>> MakeConvertTasks(QWidget* owner,
                                                                const QStringList& paths,
                                                                const TNewTaskSettings& settings) {
    std::vector<std::unique_ptr<TConvertTaskBase>> made;
    if (!settings.Profile)
        return made;
    for (auto& task : ReadFiles(owner, paths, settings.DecodingMode)) {
        const QString base = BaseName(task->SourceFile);
        task->Title = base;
        task->ApplyProfile(*settings.Profile);
        // The folder is joined without a separator and must end with one. Only the last suffix is
        // replaced: "a.b.mov" with the extension "mp4" becomes "a.b.mp4".
        task->OutputFile = settings.OutputFolder + base + u'.' + settings.Profile->Ext;
        made.push_back(std::move(task));
    }
    return made;
}

std::unique_ptr<TVideoMergeTask> MakeMergeTask(QWidget* owner, const QStringList& paths,
                                               const TNewTaskSettings& settings) {
    if (!settings.Profile)
        return nullptr;
    TaskList items = ReadFiles(owner, paths, settings.DecodingMode);
    if (items.empty())
        return nullptr;
    // The name is taken before the list is moved into the merge task, which leaves nothing here to
    // read.
    const QString first = BaseName(items.front()->SourceFile);
    auto merge = std::make_unique<TVideoMergeTask>(*settings.Profile, std::move(items));
    merge->OutputFile = QStringLiteral("%1%2(MergedVideo).%3")
                            .arg(settings.OutputFolder, first, settings.Profile->Ext);
    return merge;
}

QStringList DroppedFiles(const QMimeData& data) {
    QStringList files;
    if (!data.hasUrls())
        return files;
    for (const QUrl& url : data.urls()) {
        // One address that is not a local file rejects the whole drop, whereas a folder is merely
        // left out.
        if (!url.isLocalFile())
            return {};
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isFile())
            files.append(path);
    }
    return files;
}

QStringList CommandLineFiles(const QStringList& arguments) {
    QStringList files;
    // Argument 0 is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // "Open With" may hand over addresses as well as paths.
        const QUrl url(arguments[i]);
        const QString path = url.isLocalFile() ? url.toLocalFile() : arguments[i];
        const QFileInfo info(path);
        // Relative paths are resolved against the current directory now, so a later change of
        // directory does not affect them.
        if (info.isFile())
            files.append(info.absoluteFilePath());
    }
    return files;
}

}  // namespace reelcast

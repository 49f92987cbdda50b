#include "ui/tasklist/NewTasks.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <optional>
#include <utility>

#include "engine/ConvertTask.h"
#include "engine/TaskFactory.h"
#include "profiles/Profile.h"
#include "ui/analysis/AnalysisVideoInfoForm.h"
#include "ui/base/ModalDialogs.h"

namespace reelcast {

namespace {

using TaskList = TAnalysisVideoInfoForm::TaskList;

// The files read in the analysis window and made into tasks by the task factory, whose
// problems join the window's list of files that cannot be used.
TNewTasks ReadAndMake(QWidget* owner, const QStringList& paths, const TNewTaskSettings& settings,
                      bool merge) {
    TTaskOptions options;
    options.Profile = settings.Profile;
    options.OutputFolder = settings.OutputFolder;
    options.DecodingMode = settings.DecodingMode;
    options.TitleAfterFile = true;
    options.Merge = merge;
    TaskList tasks;
    if (!options.Profile)
        return {};
    for (const QString& path : paths) {
        tasks.push_back(std::make_unique<TVideoConvertTask>(path));
        // The stream dialog of the analysis says what the output's format can keep.
        tasks.back()->ApplyProfile(*options.Profile);
    }
    if (tasks.empty())
        return {};
    std::optional<TNewTasks> made;
    TAnalysisVideoInfoForm analysis(owner, tasks);
    analysis.UseDecodingMode(options.DecodingMode);
    analysis.SetFinishCheck([&] {
        made = MakeTasks(std::move(tasks), options);
        std::vector<std::pair<QString, QString>> unusable;
        for (const TFileProblem& problem : made->Problems)
            unusable.emplace_back(problem.File, problem.Words);
        return unusable;
    });
    ShowModal(analysis);
    if (!made)  // the window closed before its end: what it holds is taken as it is
        made = MakeTasks(std::move(tasks), options);
    return std::move(*made);
}

}  // namespace

std::vector<std::unique_ptr<TConvertTaskBase>> MakeConvertTasks(QWidget* owner,
                                                                const QStringList& paths,
                                                                const TNewTaskSettings& settings) {
    return ReadAndMake(owner, paths, settings, false).Tasks;
}

std::unique_ptr<TVideoMergeTask> MakeMergeTask(QWidget* owner, const QStringList& paths,
                                               const TNewTaskSettings& settings) {
    TNewTasks made = ReadAndMake(owner, paths, settings, true);
    if (made.Tasks.empty() || !dynamic_cast<TVideoMergeTask*>(made.Tasks.front().get()))
        return nullptr;
    return std::unique_ptr<TVideoMergeTask>(
        static_cast<TVideoMergeTask*>(made.Tasks.front().release()));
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

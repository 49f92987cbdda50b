// Usage: add_files PROFILE.xml OUTPUT_FOLDER FILE...
// Adds the files to the task list the way the main window does: the analysis window reads them
// one after another on its worker thread, then the list model takes the tasks and the list view
// draws them. bench/adding times it against ffprobe over the same files. Drawn offscreen unless
// QT_QPA_PLATFORM says otherwise. Exit code 0 when every file became a row.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <cstdio>

#include "ProgramLike.h"
#include "core/Settings.h"
#include "engine/TaskManager.h"
#include "profiles/Profile.h"
#include "ui/analysis/AnalysisVideoInfoForm.h"
#include "ui/base/ModalDialogs.h"
#include "ui/resources/ResourceForm.h"
#include "ui/tasklist/NewTasks.h"
#include "ui/tasklist/TaskListModel.h"
#include "ui/tasklist/TasksListView.h"

using namespace reelcast;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: add_files PROFILE.xml OUTPUT_FOLDER FILE...\n");
        return 2;
    }
    TResourceForm resources;
    if (!bench::StartLikeTheProgram(resources, "add_files"))
        return 1;
    TProfile profile;
    if (!profile.LoadFromFile(args[0])) {
        std::fprintf(stderr, "add_files: %s is not a usable profile\n", qPrintable(args[0]));
        return 2;
    }
    // Only the analysis window may open: a list of unreadable files or a stream choice would wait
    // for a person, so it is closed at once and the run fails.
    bool unexpected = false;
    SetModalHandler([&unexpected](QDialog& dialog) {
        if (qobject_cast<TAnalysisVideoInfoForm*>(&dialog))
            return dialog.exec();
        std::fprintf(stderr, "add_files: %s opened\n", dialog.metaObject()->className());
        unexpected = true;
        return static_cast<int>(QDialog::Rejected);
    });

    TTaskListModel model(GetTaskManager());
    TTasksListView view;
    view.SetTaskModel(&model);
    view.resize(900, 500);
    view.show();
    const TNewTaskSettings settings{&profile, QDir(args[1]).absolutePath() + u'/',
                                    GetSettings().UsingDecodingMode};
    const QStringList files = args.mid(2);
    model.AddTasks(MakeConvertTasks(&view, files, settings));
    view.viewport()->repaint();

    const bool all = model.rowCount() == files.size();
    if (!all)
        std::fprintf(stderr, "add_files: %d of %d files became tasks\n", model.rowCount(),
                     static_cast<int>(files.size()));
    model.ClearAll();
    return all && !unexpected ? 0 : 1;
}

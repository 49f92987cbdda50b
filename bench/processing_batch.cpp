// Usage: processing_batch [--simultaneous N] PROFILE.xml OUTPUT_FOLDER FILE...
// Converts the files as one batch through the processing window, its preview on, N of them at once
// (default 1), the way the program does once "Convert Now!" is chosen; bench/compare runs it
// against reelcast-cli on the same batch. The window is drawn offscreen unless QT_QPA_PLATFORM says
// otherwise. Exit code 0 when every file gave an output.
#include <QApplication>
#include <QDir>
#include <cstdio>

#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "engine/ProgramStart.h"
#include "engine/TaskManager.h"
#include "profiles/Profile.h"
#include "ui/processing/BatchStart.h"

using namespace reelcast;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments().mid(1);
    int simultaneous = 1;
    if (args.size() >= 2 && args[0] == QStringLiteral("--simultaneous")) {
        bool ok = false;
        simultaneous = args[1].toInt(&ok);
        if (!ok || simultaneous < 1)
            simultaneous = 0;
        args = args.mid(2);
    }
    if (args.size() < 3 || simultaneous < 1) {
        std::fprintf(stderr,
                     "usage: processing_batch [--simultaneous N] PROFILE.xml "
                     "OUTPUT_FOLDER FILE...\n");
        return 2;
    }
    SetProgramFolder(QStringLiteral(REELCAST_PROGRAM_DIR "/"));
    if (LoadProgramData() != TProgramDataResult::Loaded) {
        std::fprintf(stderr, "processing_batch: the program data cannot be read\n");
        return 1;
    }
    TProfile profile;
    if (!profile.LoadFromFile(args[0])) {
        std::fprintf(stderr, "processing_batch: %s is not a usable profile\n", qPrintable(args[0]));
        return 2;
    }
    RCSettings& settings = GetSettings();  // read, never written
    settings.PreviewMovie = true;
    settings.Shutdown = false;
    settings.SimultaneousTasks = simultaneous;
    const QString output = QDir(args[1]).absolutePath() + u'/';
    if (!AddFilesToTaskManager(args.mid(2), profile, output, settings.UsingDecodingMode).isEmpty())
        return 1;

    const auto made = [&] { return QDir(output).entryList(QDir::Files).size(); };
    const qsizetype before = made();
    ConvertCheckedTasks(nullptr);
    const qsizetype outputs = made() - before;
    const int count = GetTaskManager().Count();
    GetTaskManager().Clear();
    return outputs == count ? 0 : 1;
}

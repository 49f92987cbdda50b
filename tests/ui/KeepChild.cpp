// The program's start-up sequence and main window, run as a program of their own by the tests
// of what survives its end: a kill, a signal to end, a restart. The desktop and every modal dialog
// are answered without blocking, as in the window tests.
//
//   keep_child edit PROGRAM WORK      adds and edits tasks of every kind, then writes
//                                     WORK/late.txt (the edits not in the file within a second)
//                                     and WORK/edited.json (the list as the window holds it) and
//                                     waits to be killed
//   keep_child restore PROGRAM WORK   writes WORK/restored.json and WORK/note.txt, then ends
//   keep_child settings PROGRAM WORK  changes the settings and the window's place, writes
//                                     WORK/ready and waits for a signal to end
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "UiTest.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "engine/TaskListFile.h"
#include "engine/TaskManager.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "ui/application/StartUp.h"
#include "ui/mainwindow/MainActions.h"
#include "ui/mainwindow/MainForm.h"
#include "ui/mainwindow/TaskCommands.h"
#include "ui/mainwindow/TaskListKeeper.h"
#include "ui/settingsframe/SettingsFrame.h"
#include "ui/tasklist/TaskListModel.h"
#include "ui/tasklist/TasksListView.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

struct TChild {
    QString program, work;
    FakeDesktop desktop;
    ModalRecorder modals;

    void WriteFile(const char* name, const QByteArray& bytes) const {
        QFile file(work + QLatin1String(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::fprintf(stderr, "keep_child: cannot write %s\n", name);
    }
    // The analysis window runs until it closes itself.
    void ExpectAnalysis() {
        modals.Queue([](QDialog& dialog) {
            dialog.show();
            static_cast<void>(PumpUntil([&] { return !dialog.isVisible(); }));
            return dialog.result();
        });
    }
    void Select(TMainForm& form, int row) const {
        const QModelIndex index = form.TaskModel()->index(row, 0);
        form.TasksList()->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    TConvertTaskBase& TaskAt(int row) const { return *GetTaskManager().Task(row); }

    // Each kind of change the list knows, the way the window makes it, one after the other.
    void Edit(TMainForm& form) {
        const TMainActions& actions = form.Actions();
        TTaskListModel& model = *form.TaskModel();
        const std::vector<std::pair<const char*, std::function<void()>>> edits = {
            {"add",
             [&] {
                 desktop.openAnswers.push_back({work + "a.avi", work + "b.mkv", work + "c.avi"});
                 ExpectAnalysis();
                 actions.actAddFiles->trigger();
             }},
            {"merge",
             [&] {
                 desktop.openAnswers.push_back({work + "d.avi", work + "e.avi"});
                 ExpectAnalysis();
                 actions.actMergeFiles->trigger();
             }},
            {"add another",
             [&] {
                 desktop.openAnswers.push_back({work + "f.avi"});
                 ExpectAnalysis();
                 actions.actAddFiles->trigger();
             }},
            // a b c merge f: f goes, a moves below b.
            {"remove",
             [&] {
                 Select(form, 4);
                 actions.actRemove->trigger();
             }},
            {"move",
             [&] {
                 Select(form, 0);
                 actions.actMoveDown->trigger();
             }},
            // b a c merge
            {"uncheck",
             [&] {
                 static_cast<void>(
                     model.setData(model.index(2, 0), Qt::Unchecked, Qt::CheckStateRole));
             }},
            {"decoder",
             [&] {
                 Select(form, 2);
                 form.Menus().mnuTaskDirectShowDecoder->trigger();
             }},
            {"profile",
             [&] {
                 Select(form, 0);
                 form.OnProfileChosen(nullptr,
                                      program + QStringLiteral("profiles/MKV_H264_AAC.xml"));
             }},
            {"quality step",
             [&] {
                 if (auto* up = form.SettingsFrame()->findChild<QAbstractButton*>(
                         QStringLiteral("btnVQ_Up")))
                     up->click();
             }},
            {"metadata",
             [&] {
                 modals.Queue([](QDialog& dialog) {
                     dialog.findChild<QLineEdit*>(QStringLiteral("edtTitle"))
                         ->setText(QStringLiteral("Restored title"));
                     dialog.findChild<QLineEdit*>(QStringLiteral("edtComment"))
                         ->setText(QStringLiteral("kept through a crash"));
                     return int(QDialog::Accepted);
                 });
                 form.EditMetadata();
             }},
            {"streams",
             [&] {
                 modals.Queue([](QDialog& dialog) {
                     dialog.findChild<QComboBox*>(QStringLiteral("cbAudioStream"))
                         ->setCurrentIndex(1);
                     return int(QDialog::Accepted);
                 });
                 form.Menus().mnuSelectStreams->trigger();
             }},
            // a: crop, zoom, deinterlacing and pieces of two seconds.
            {"edit window",
             [&] {
                 Select(form, 1);
                 modals.Queue([](QDialog& dialog) {
                     const auto box = [&](const char* name) {
                         return dialog.findChild<QSpinBox*>(QLatin1String(name));
                     };
                     for (const char* side : {"edtCropLeft", "edtCropRight"})
                         box(side)->setValue(16);
                     for (const char* side : {"edtCropTop", "edtCropBottom"})
                         box(side)->setValue(8);
                     dialog.findChild<QComboBox*>(QStringLiteral("cbZoom"))->setCurrentIndex(1);
                     dialog.findChild<QComboBox*>(QStringLiteral("cbDeinterlace"))
                         ->setCurrentIndex(2);
                     dialog.findChild<QComboBox*>(QStringLiteral("cbSplitMode"))
                         ->setCurrentIndex(1);
                     box("edtSplitTime")->setValue(2);
                     dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
                     return dialog.result();
                 });
                 actions.actEdit->trigger();
             }},
            {"merged item",
             [&] {
                 static_cast<void>(model.setData(model.index(1, 0, model.index(3, 0)),
                                                 Qt::Unchecked, Qt::CheckStateRole));
             }},
        };
        // Each edit is in the file soon after it is made (half a second; two allow for a busy
        // machine), not carried there by a later one.
        const QString file = form.Keeper()->File();
        QStringList late;
        for (const auto& [name, edit] : edits) {
            edit();
            if (!PumpUntil(
                    [&] {
                        return !form.Keeper()->Pending() &&
                               ReadAll(file) == TaskListBytes(GetTaskManager().Tasks);
                    },
                    2000))
                late << QString::fromLatin1(name);
        }
        WriteFile("late.txt", late.join(u'\n').toUtf8());
        WriteFile("edited.json", TaskListBytes(GetTaskManager().Tasks));
    }

    static QByteArray ReadAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void Restore(TMainForm& form) {
        WriteFile("restored.json", TaskListBytes(GetTaskManager().Tasks));
        WriteFile("note.txt", form.NoteText().toUtf8());
        QCoreApplication::exit(0);
    }

    void Settings(TMainForm& form) {
        GetSettings().OutputFolder = work + QStringLiteral("chosen/");
        form.setGeometry(40, 30, 990, 690);
        WriteFile("ready", "ready");
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fputs("usage: keep_child edit|restore|settings PROGRAM WORK\n", stderr);
        return 2;
    }
    const QString phase = QString::fromLocal8Bit(argv[1]);
    TChild child;
    child.program = QString::fromLocal8Bit(argv[2]);
    child.work = QString::fromLocal8Bit(argv[3]);
    SetProgramFolder(child.program);
    StartUpHooks hooks;
    hooks.mainWindowShown = [&](QMainWindow& window) {
        auto& form = static_cast<TMainForm&>(window);
        QTimer::singleShot(0, &form, [&] {
            if (phase == QStringLiteral("edit"))
                child.Edit(form);
            else if (phase == QStringLiteral("restore"))
                child.Restore(form);
            else
                child.Settings(form);
        });
    };
    return RunStartUpSequence(app, hooks);
}

/*
 * Ties the decoding mode actions to the settings and switches tasks to another decoder. The mode
 * actions change only the stored setting, while SetTasksDecoder and SelectStreams act on the tasks
 * behind the given list rows. Both go through SwitchTask, which has the file read again and then
 * settles its streams, and both report a failure with the same message.
 */
#include "ui/mainwindow/DecoderChoice.h"

#include <QAction>
#include <QActionGroup>

#include "backends/DecoderBase.h"
#include "core/Settings.h"
#include "core/ShellHelpers.h"
#include "engine/ConvertTask.h"
#include "ui/analysis/SelectStreamForm.h"
#include "ui/base/Messages.h"
#include "ui/base/ModalDialogs.h"
#include "ui/base/MultiStreamsMethod.h"
#include "ui/mainwindow/MainActions.h"
#include "ui/tasklist/TaskListModel.h"

namespace reelcast {

namespace {

const QString kSwitchFailed = QStringLiteral("Set Decoding Mode Faild!");

}  // namespace

// The window becomes the QObject parent and deletes this object; the model is held by reference
// and must outlive its use here.
TDecoderChoice::TDecoderChoice(QWidget* window, TMainActions& actions, TTaskListModel& model)
    : QObject(window), window_(window), model_(model) {
    const struct {
        QAction* action;
        TUsingDecodingMode mode;
    } modes[] = {
        {actions.actAutoSelectDecodingMode, TUsingDecodingMode::Automatic},
        {actions.actUseBuiltInDecodingMode, TUsingDecodingMode::BuiltInOnly},
        {actions.actUseDirectShowDecodingMode, TUsingDecodingMode::DirectShowOnly},
    };
    const TUsingDecodingMode current = GetSettings().UsingDecodingMode;
    // Setting the initial check mark does not write the setting back, because triggered, unlike
    // toggled, is not emitted by setChecked.
    for (const auto& m : modes) {
        m.action->setChecked(m.mode == current);
        connect(m.action, &QAction::triggered, this,
                [mode = m.mode] { GetSettings().UsingDecodingMode = mode; });
    }
    // Covers a stored value that matches none of the three modes: the automatic action is shown as
    // checked, but the setting itself stays unchanged until an action is triggered.
    if (!actions.DecodingModeGroup->checkedAction())
        actions.actAutoSelectDecodingMode->setChecked(true);
}

bool TDecoderChoice::SwitchTask(TVideoConvertTask& task, TDecoderKind kind, bool askStreams) {
    TVideoInfoReader& reader = task.VideoInfo;
    // Reading the file again with the other decoder may fall back to the first one; the task
    // has then not been switched, whatever the reader answers.
    const bool switched = reader.SetDecoderKind(kind) && reader.decoderKind == kind;
    // Every decoding from now on uses a decoder of the reader's kind.
    if (reader.ok) {
        // Runs even after a failed switch, as long as the reader is ok. Without askStreams, a file
        // with one video and one audio stream skips the choice; one with two audio streams goes to
        // ChooseStreams, with true unless the multi-stream setting is FirstStream.
        if (askStreams)
            ChooseStreams(window_, task, true);
        else if (reader.videoCount > 1 || reader.audioCount > 1)
            ChooseStreams(window_, task,
                          ReadMultiStreamsMethod(TMultiStreamsMethod::FirstStream) !=
                              TMultiStreamsMethod::FirstStream);
    }
    return switched;
}

// Rows without a task are skipped, and a failure does not stop the loop, so the remaining tasks
// are still switched and the user gets one message for the whole selection.
void TDecoderChoice::SetTasksDecoder(const QModelIndexList& rows, TDecoderKind kind) {
    bool failed = false;
    {
        // The inner block ends this object's life before the message appears.
        MyCursor busy;
        for (const QModelIndex& row : rows)
            if (TVideoConvertTask* task = model_.EditTargetOf(row))
                failed |= !SwitchTask(*task, kind, false);
    }
    if (failed)
        ShowInformation(kSwitchFailed);
}

// Always switches to the built-in decoder and asks for the streams, even when there is just one of
// each. A row without a task returns without a message.
void TDecoderChoice::SelectStreams(const QModelIndex& row) {
    TVideoConvertTask* task = model_.EditTargetOf(row);
    if (!task)
        return;
    if (!SwitchTask(*task, TDecoderKind::BuiltIn, true))
        ShowInformation(kSwitchFailed);
}

}  // namespace reelcast

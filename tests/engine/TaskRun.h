#pragma once

// Runs a task through its controller the way the processing window does.
#include <QCoreApplication>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

#include "engine/ConvertTask.h"
#include "engine/VideoConvertController.h"
#include "support/EventLoop.h"

namespace reelcast::test {

inline std::unique_ptr<TVideoConvertTask> MakeTask(const QString& source, const QString& output,
                                                   const TProfile& profile,
                                                   TDecoderMode mode = BuiltInOnly) {
    auto task = std::make_unique<TVideoConvertTask>(source);
    task->VideoInfo.Read(true, mode);
    task->ApplyProfile(profile);
    task->OutputFile = output;
    return task;
}

// Starts a task's controller and runs the event loop until it reports the end, recording what
// the handlers are told and where.
struct TaskRun {
    int finished = 0;
    std::vector<int> begins;  // segment or item index of each output opened
    int pictures = 0;         // counted by the video notices
    int copies = 0;           // video notices that carried a picture
    int copyWidth = 0, copyHeight = 0;
    bool offMainThread = false;       // a handler ran on another thread
    bool pictureBeforeBegin = false;  // a picture notice came before its output's begin
    bool noticeAfterFinish = false;
    bool started = false;
    TConvertResult result = TConvertResult::Running;

    explicit TaskRun(TConvertTaskBase& task, std::function<void(TConvertController&)> during = {},
                     bool wantPicture = false) {
        TConvertController* c = task.GetController();
        auto note = [this] {
            offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
            noticeAfterFinish |= finished > 0;
        };
        c->SetEventHandlers(
            [=, this](int, int, int index, int) {
                note();
                begins.push_back(index);
            },
            [=, this] {
                note();
                ++finished;
            },
            [=, this](const TEncodedPictures& encoded) {
                note();
                pictureBeforeBegin |= begins.empty();
                pictures += encoded.Count;
                if (encoded.Latest) {
                    ++copies;
                    copyWidth = encoded.Latest->width;
                    copyHeight = encoded.Latest->height;
                }
            },
            nullptr);
        if (wantPicture)
            c->WantEncodedPicture();
        started = c->Start();
        if (during)
            during(*c);
        // A start that failed sends no end notice: there is nothing to wait for then.
        if (started)
            PumpUntil([this] { return finished > 0; }, 120000);
        Pump(100);  // a second end notice would arrive now
        result = c->ResultCode();
    }
};

}  // namespace reelcast::test

#pragma once

// Runs a task through its controller the way the processing window does.
#include <QCoreApplication>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Conversion.h"
#include "engine/ConvertTask.h"
#include "support/EventLoop.h"

namespace reelcast::test {

inline std::unique_ptr<TVideoConvertTask> MakeTask(const QString& source, const QString& output,
                                                   const TProfile& profile,
                                                   TDecoderMode mode = BuiltInOnly) {
    auto task = std::make_unique<TVideoConvertTask>(source);
    // Sources that cannot be read are cases too: the run says how that went.
    static_cast<void>(task->VideoInfo.Read(true, mode));
    task->ApplyProfile(profile);
    task->OutputFile = output;
    return task;
}

// Runs a task through a conversion of its own and the event loop until it reports the end, the
// way the processing window does, recording what the signals tell and where. The task takes the
// outcome, as the window's tasks do.
struct TaskRun {
    int finished = 0;
    std::vector<int> begins;  // segment or item index of each output opened
    int pictures = 0;         // counted by the Encoded signals
    int copies = 0;           // pictures that came with PictureEncoded
    int copyWidth = 0, copyHeight = 0;
    bool offMainThread = false;       // a signal came on another thread
    bool pictureBeforeBegin = false;  // an Encoded signal came before its output's Began
    bool noticeAfterFinish = false;
    bool started = false;  // an output was opened
    TConvertResult result = TConvertResult::Running;
    TFailure failure;

    explicit TaskRun(TConvertTaskBase& task, std::function<void(TConversion&)> during = {},
                     bool wantPicture = false) {
        TConversion c(task);
        auto note = [this] {
            offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
            noticeAfterFinish |= finished > 0;
        };
        QObject::connect(&c, &TConversion::Began, &c, [=, this](int index, int, int, int) {
            note();
            begins.push_back(index);
        });
        QObject::connect(&c, &TConversion::Finished, &c, [=, this] {
            note();
            ++finished;
        });
        QObject::connect(&c, &TConversion::Encoded, &c, [=, this](int count, double) {
            note();
            pictureBeforeBegin |= begins.empty();
            pictures += count;
        });
        QObject::connect(&c, &TConversion::PictureEncoded, &c,
                         [=, this](const TSharedPicture& picture) {
                             note();
                             ++copies;
                             copyWidth = picture->width;
                             copyHeight = picture->height;
                         });
        if (wantPicture)
            c.WantPicture();
        c.Start();
        if (during)
            during(c);
        PumpUntil([this] { return finished > 0; }, 120000);
        Pump(100);  // a second end notice would arrive now
        started = !begins.empty();
        result = c.Result();
        failure = c.Failure();
        task.Outcome = c.Outcome();
    }
};

}  // namespace reelcast::test

#pragma once

// Tasks made and converted as the program does, for the tests of this folder.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Conversion.h"
#include "engine/ConvertTask.h"
#include "support/EventLoop.h"

namespace reelcast::test {

inline std::unique_ptr<TVideoConvertTask> MakeTask(const QString& source, const QString& output,
                                                   const TProfile& profile, TDecoderMode mode) {
    auto task = std::make_unique<TVideoConvertTask>(source);
    EXPECT_TRUE(task->VideoInfo.Read(true, mode));
    task->ApplyProfile(profile);
    task->OutputFile = output;
    return task;
}

// Converts the task through a conversion of its own; its result once it has finished, and why
// when why is given.
inline TConvertResult Convert(TConvertTaskBase& task, TFailure* why = nullptr) {
    TConversion c(task);
    bool finished = false;
    QObject::connect(&c, &TConversion::Finished, [&finished] { finished = true; });
    c.Start();
    EXPECT_TRUE(PumpUntil([&finished] { return finished; }, 120000));
    if (why)
        *why = c.Failure();
    return c.Result();
}

}  // namespace reelcast::test

#include "engine/Batch.h"

#include <QThread>
#include <algorithm>

#include "engine/ConvertTask.h"
#include "engine/DecoderFallback.h"
#include "engine/TaskManager.h"
#include "quillon/quillon.h"

namespace reelcast {

namespace {

// Decoders side by side share the cores: each takes its part of them (more threads than cores
// only wait on each other); alone, a decoder takes as many as it likes.
void ShareDecoderThreads(int simultaneous) {
    quillon_set_decoder_threads(
        simultaneous > 1 ? std::max(1, QThread::idealThreadCount() / simultaneous) : 0);
}

}  // namespace

TBatch::TBatch(TTaskManager& manager, QObject* parent) : QObject(parent), manager_(manager) {
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, [this] {
        TakeNewTasks();
        emit Ticked();
    });
}

TBatch::~TBatch() {
    // Whatever still runs ends with the batch: stopped, nothing of it kept.
    for (auto& running : running_) {
        running->Conversion->disconnect(this);
        running->Conversion.reset();
        if (Listed(running->Task))
            running->Task->Outcome = {TOutcomeKind::Stopped, {}, {}};
    }
    if (started_)
        ShareDecoderThreads(1);
}

int TBatch::MostSimultaneous() {
    return std::max(1, QThread::idealThreadCount());
}

void TBatch::SetSimultaneous(int count) {
    simultaneous_ = std::clamp(count, 1, MostSimultaneous());
    if (started_ && !over_) {
        ShareDecoderThreads(simultaneous_);
        TakeNewTasks();
    }
}

void TBatch::Start() {
    if (started_)
        return;
    started_ = true;
    ShareDecoderThreads(simultaneous_);
    tick_.start();
    Fill();
}

void TBatch::Pause() {
    if (over_ || paused_)
        return;
    paused_ = true;
    for (auto& running : running_) {
        running->Progress->StopClock();
        running->Conversion->Pause();
    }
}

void TBatch::Resume() {
    if (!paused_)
        return;
    paused_ = false;
    for (auto& running : running_) {
        running->Progress->StartClock();
        running->Conversion->Resume();
    }
    TakeNewTasks();
}

void TBatch::Stop() {
    if (!started_ || over_ || stopping_)
        return;
    stopping_ = true;
    for (auto& running : running_)
        running->Conversion->Stop();
    Fill();  // with nothing running, the batch is over now
}

void TBatch::TakeNewTasks() {
    if (started_ && !over_)
        Fill();
}

bool TBatch::IsRunning(const TConvertTaskBase* task) const {
    return std::any_of(running_.begin(), running_.end(),
                       [task](const auto& running) { return running->Task == task; });
}

int TBatch::TotalTasks() const {
    int waiting = 0;
    for (const auto& task : manager_.Tasks)
        if (task->Checked && std::find(run_.begin(), run_.end(), task.get()) == run_.end())
            ++waiting;
    return TasksStarted() + (stopping_ || over_ ? 0 : waiting);
}

double TBatch::Fraction() const {
    const int total = TotalTasks();
    if (total == 0)
        return over_ ? 1.0 : 0.0;
    double done = ended_;
    for (const auto& running : running_)
        done += std::clamp(running->Progress->Fraction(), 0.0, 1.0);
    return std::clamp(done / total, 0.0, 1.0);
}

bool TBatch::Listed(const TConvertTaskBase* task) const {
    return std::any_of(manager_.Tasks.begin(), manager_.Tasks.end(),
                       [task](const auto& listed) { return listed.get() == task; });
}

TConvertTaskBase* TBatch::NextTask() const {
    for (const auto& task : manager_.Tasks)
        if (task->Checked && std::find(run_.begin(), run_.end(), task.get()) == run_.end())
            return task.get();
    return nullptr;
}

void TBatch::Fill() {
    // Those who hear TaskStarted may ask for new tasks again: this loop takes them.
    if (filling_)
        return;
    filling_ = true;
    while (!stopping_ && !paused_ && static_cast<int>(running_.size()) < simultaneous_) {
        TConvertTaskBase* task = NextTask();
        if (!task)
            break;
        run_.push_back(task);
        auto running = std::make_unique<TRunning>();
        running->Task = task;
        task->Outcome = {TOutcomeKind::Converting, {}, {}};
        TRunning& started = *running;
        running_.push_back(std::move(running));
        Launch(started);
        emit TaskStarted(task);
    }
    filling_ = false;
    // A paused batch with tasks to come waits for Resume.
    if (running_.empty() && !over_ && (stopping_ || !NextTask())) {
        over_ = true;
        tick_.stop();
        ShareDecoderThreads(1);
        // From the event loop: whoever hears it may end what owns the batch.
        QMetaObject::invokeMethod(this, &TBatch::Ended, Qt::QueuedConnection);
    }
}

void TBatch::Launch(TRunning& running) {
    running.Conversion = std::make_unique<TConversion>(*running.Task);
    TConversion* c = running.Conversion.get();
    c->SetVerifyOutputs(verifyOutputs_);
    running.Progress = c->CreateProcessInfo();
    TProcessInfoHelper* progress = running.Progress.get();
    progress->TickTimer.stop();  // the batch's clock ticks for every task
    connect(&tick_, &QTimer::timeout, progress, &TProcessInfoHelper::Tick);
    connect(c, &TConversion::Encoded, progress,
            [progress](int pictures, double) { progress->CountFrame(pictures); });
    // After the signal's own call has returned: the conversion goes then.
    connect(
        c, &TConversion::Finished, this, [this, c] { Finish(c); }, Qt::QueuedConnection);
    progress->StartClock();
    c->Start();
}

void TBatch::Finish(TConversion* conversion) {
    const auto found = std::find_if(running_.begin(), running_.end(), [conversion](const auto& r) {
        return r->Conversion.get() == conversion;
    });
    if (found == running_.end())
        return;
    TConvertTaskBase* task = (*found)->Task;
    // A decoder that lost part of the source: once more with the other one, in the same place.
    if (!stopping_ && Listed(task) &&
        std::find(retried_.begin(), retried_.end(), task) == retried_.end() &&
        SwitchToOtherDecoder(*task, conversion->Result(), conversion->Failure(), mode_)) {
        retried_.push_back(task);
        conversion->disconnect(this);
        last_ = std::move((*found)->Conversion);
        Launch(**found);
        return;
    }
    std::unique_ptr<TRunning> running = std::move(*found);
    running_.erase(found);
    running->Progress->StopClock();
    ++ended_;
    const bool listed = Listed(task);
    if (listed) {
        task->Outcome = conversion->Outcome();
        summary_.Add(*task);
        if (task->Outcome.Kind == TOutcomeKind::Converted)
            task->Checked = false;
    }
    conversion->disconnect(this);
    last_ = std::move(running->Conversion);
    if (listed)
        emit TaskEnded(task);
    Fill();
}

}  // namespace reelcast

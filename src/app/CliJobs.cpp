#include "app/CliJobs.h"

#include <unistd.h>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "app/CliReport.h"
#include "engine/Conversion.h"
#include "engine/ConvertTask.h"
#include "engine/DecoderFallback.h"
#include "engine/FailureText.h"
#include "engine/TaskManager.h"
#include "profiles/TimeUtils.h"

namespace reelcast {

namespace {

// A terminal that takes the control codes that redraw a line: not a dumb one, not a file.
bool DrawsInPlace() {
    const char* term = std::getenv("TERM");
    return isatty(STDERR_FILENO) && term && *term && std::strcmp(term, "dumb") != 0;
}

// One line per running task: on a terminal a bar each, redrawn in place; elsewhere lines that
// follow each other.
class Progress {
  public:
    explicit Progress(bool quiet) : quiet_(quiet), terminal_(DrawsInPlace()) {}

    void Show(const std::map<int, TProcessInfoHelper*>& running, int count) {
        if (quiet_ || running.empty())
            return;
        QString text = terminal_ ? ToBlockStart() : QString();
        bool first = true;
        for (const auto& [index, info] : running) {
            if (terminal_)
                text += (first ? QString() : QStringLiteral("\n")) + QStringLiteral("\r\x1b[K") +
                        Bar(*info) + Figures(index + 1, count, *info);
            else
                text += Figures(index + 1, count, *info) + u'\n';
            first = false;
        }
        if (terminal_) {
            text += QStringLiteral("\x1b[J");  // lines of tasks that ended meanwhile
            shown_ = static_cast<int>(running.size());
        }
        Print(stderr, text);
    }
    // A task ended: its last figures stay, above the lines of those still running. One that
    // converted everything shows as complete, whatever the last count of seconds said.
    void Ended(int index, int count, TProcessInfoHelper& info, bool complete) {
        if (quiet_)
            return;
        const std::optional<double> fraction = complete ? std::optional<double>(1.0) : std::nullopt;
        if (!terminal_) {
            Print(stderr, Figures(index + 1, count, info, fraction) + u'\n');
            return;
        }
        Print(stderr, ToBlockStart() + QStringLiteral("\r\x1b[K") + Bar(info, fraction) +
                          Figures(index + 1, count, info, fraction) + QStringLiteral("\n\x1b[J"));
        shown_ = 0;  // the block is drawn anew below
    }

  private:
    static double FractionOf(TProcessInfoHelper& info) {
        return std::clamp(info.Fraction(), 0.0, 1.0);
    }
    static QString Bar(TProcessInfoHelper& info, std::optional<double> fraction = {}) {
        const int width = 24,
                  filled = static_cast<int>(fraction.value_or(FractionOf(info)) * width);
        return QStringLiteral("[%1%2] ").arg(QString(filled, u'#'), QString(width - filled, u'.'));
    }
    // A time as hh:mm:ss; an estimate that overshoots the end (below zero) shows as none left.
    static QString Clock(double seconds) {
        return SecondsToText(static_cast<uint32_t>(std::clamp(seconds, 0.0, 4.0e9)));
    }
    static QString Figures(int number, int count, TProcessInfoHelper& info,
                           std::optional<double> fraction = {}) {
        return QStringLiteral("task %1 of %2 %3% %4 / %5 fps %6 avg %7")
            .arg(number)
            .arg(count)
            .arg(fraction.value_or(FractionOf(info)) * 100, 5, 'f', 1)
            .arg(Clock(info.ElapsedSeconds()))
            .arg(Clock(info.RemainingSeconds()))
            .arg(info.CurrentFps())
            .arg(info.AverageFps());
    }

    // Up to the first line of the block drawn last; the cursor is on its last line.
    QString ToBlockStart() const {
        return shown_ > 1 ? QStringLiteral("\x1b[%1A").arg(shown_ - 1) : QString();
    }

    bool quiet_, terminal_;
    int shown_ = 0;  // lines of the block on the terminal now
};

}  // namespace

std::vector<TaskOutcome> RunTasks(TTaskManager& manager, const TJobOptions& options) {
    const int count = manager.Count();
    std::vector<TaskOutcome> outcomes(static_cast<size_t>(count));
    struct TRunning {
        std::unique_ptr<TConversion> conversion;
        std::unique_ptr<TProcessInfoHelper> info;
        int piece = 0;
    };
    std::map<int, TRunning> running;
    Progress progress(options.quiet || options.progress);
    QEventLoop loop;
    int next = 0;

    auto show = [&] {
        std::map<int, TProcessInfoHelper*> lines;
        for (const auto& [index, run] : running)
            lines.emplace(index, run.info.get());
        progress.Show(lines, count);
    };
    // One clock for the lines of all running tasks; the figures per second count each second.
    QTimer tick;
    tick.setInterval(500);
    bool secondTick = false;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (options.progress)
            for (auto& [index, run] : running)
                options.progress(index, run.piece, *run.info, false);
        secondTick = !secondTick;
        if (!secondTick)
            return;
        show();
        for (auto& [index, run] : running)
            run.info->Tick();
    });

    std::function<void()> fill;
    std::function<void(int)> launch;
    std::vector<bool> retried(static_cast<size_t>(count), false);
    auto finish = [&](int index) {
        auto found = running.find(index);
        if (found == running.end())
            return;
        {
            TConversion& c = *found->second.conversion;
            // A decoder that lost part of the source: once more with the other one.
            if (!retried[static_cast<size_t>(index)] && !options.interrupted() &&
                SwitchToOtherDecoder(*manager.Task(index), c.Result(), c.Failure(),
                                     options.decodingMode)) {
                retried[static_cast<size_t>(index)] = true;
                running.erase(found);  // from the event loop: its signal has returned
                launch(index);
                return;
            }
        }
        TRunning run = std::move(found->second);
        running.erase(found);
        run.info->StopClock();
        TConversion& c = *run.conversion;
        const bool complete = Succeeded(c.Result(), c.Failure());
        progress.Ended(index, count, *run.info, complete);
        if (options.progress && complete)
            options.progress(index, run.piece, *run.info, true);
        outcomes[static_cast<size_t>(index)] = {c.Result(), c.Failure()};
        manager.Task(index)->Outcome = c.Outcome();
        if (options.ended)
            options.ended(index, outcomes[static_cast<size_t>(index)]);
        run.info.reset();
        fill();
    };
    launch = [&](int index) {
        TConvertTaskBase* task = manager.Task(index);
        TRunning run;
        run.conversion = std::make_unique<TConversion>(*task);
        TConversion* c = run.conversion.get();
        c->SetVerifyOutputs(options.verify);
        run.info = c->CreateProcessInfo();
        TProcessInfoHelper* counter = run.info.get();
        QObject::connect(c, &TConversion::Encoded, c,
                         [counter](int pictures, double) { counter->CountFrame(pictures); });
        QObject::connect(c, &TConversion::Began, c, [&running, index](int piece, int, int, int) {
            if (const auto found = running.find(index); found != running.end())
                found->second.piece = piece;
        });
        // Handled after the signal's own call has returned: the conversion goes then.
        QObject::connect(c, &TConversion::Finished, &loop, [&finish, index] {
            QTimer::singleShot(0, [&finish, index] { finish(index); });
        });
        run.info->StartClock();
        run.info->TickTimer.stop();  // the shared clock above ticks for every task
        task->Checked = false;
        if (options.started && !retried[static_cast<size_t>(index)])
            options.started(index);
        running.emplace(index, std::move(run));
        c->Start();
    };
    fill = [&] {
        while (static_cast<int>(running.size()) < options.jobs && next < count &&
               !options.interrupted())
            launch(next++);
        if (running.empty())
            loop.quit();
    };

    options.setStop([&] {
        for (auto& [index, run] : running)
            run.conversion->Stop();
    });
    tick.start();
    fill();
    if (!running.empty())
        loop.exec();
    options.setStop(nullptr);
    return outcomes;
}

}  // namespace reelcast

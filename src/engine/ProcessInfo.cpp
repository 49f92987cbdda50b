/*
 * Keeps a task's running time across pauses and derives progress, remaining time and frame rates
 * from it. The time is a stored sum of finished stretches plus, while the clock runs, the ticks
 * since its last start.
 */
#include "engine/ProcessInfo.h"

#include "core/Desktop.h"

namespace reelcast {

TProcessInfoHelper::TProcessInfoHelper(Seconds total, Seconds converted)
    : total_(std::move(total)), converted_(std::move(converted)) {
    TickTimer.setInterval(1000);
    connect(&TickTimer, &QTimer::timeout, this, &TProcessInfoHelper::Tick);
}

void TProcessInfoHelper::StartClock() {
    StartTick = GetDesktop().TickCount();
    ClockRunning = ClockStarted = true;
    TickTimer.start();
}

void TProcessInfoHelper::StopClock() {
    // A second stop adds nothing, as the stretch is counted only while the clock runs.
    if (ClockRunning)
        AccumulatedSeconds += (GetDesktop().TickCount() - StartTick) * 0.001;
    ClockRunning = false;
    TickTimer.stop();
}

double TProcessInfoHelper::ElapsedSeconds() const {
    if (!ClockStarted)
        return 0;
    return AccumulatedSeconds + (ClockRunning ? (GetDesktop().TickCount() - StartTick) * 0.001 : 0);
}

double TProcessInfoHelper::Fraction() {
    const double total = TotalSeconds();
    return total > 0 ? ConvertedSeconds() / total : 0;
}

double TProcessInfoHelper::RemainingSeconds() {
    const double fraction = Fraction();
    if (fraction <= 0)
        return 0;
    const double elapsed = ElapsedSeconds();
    // Assumes the pace so far holds: 30 seconds for a quarter foresees 120 in all, so 90 remain.
    return elapsed / fraction - elapsed;
}

int64_t TProcessInfoHelper::AverageFps() const {
    const double elapsed = ElapsedSeconds();
    return elapsed > 0 ? static_cast<int64_t>(FrameCount / elapsed) : 0;
}

void TProcessInfoHelper::Tick() {
    if (OnTick)
        OnTick();
    // Updated after the handler, which can still read the last interval's pictures through
    // CurrentFps.
    FramesAtLastTick = FrameCount;
}

}  // namespace reelcast

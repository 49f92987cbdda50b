#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>

namespace reelcast {

// Progress of one running task: pictures, times and rates, from a clock that runs while the task
// does and from what is told of its seconds. Main thread only.
class TProcessInfoHelper : public QObject {
    Q_OBJECT
  public:
    using Seconds = std::function<double()>;

    // total: seconds the task has to convert; converted: how many of them it has converted.
    TProcessInfoHelper(Seconds total, Seconds converted);
    ~TProcessInfoHelper() override = default;

    double TotalSeconds() { return total_(); }
    double ConvertedSeconds() { return converted_(); }

    void StartClock();
    void StopClock();
    void CountFrame(int pictures = 1) { FrameCount += pictures; }
    void SetOnTick(std::function<void()> handler) { OnTick = std::move(handler); }
    double ElapsedSeconds() const;
    double Fraction();
    double RemainingSeconds();
    uint32_t CurrentFps() const { return static_cast<uint32_t>(FrameCount - FramesAtLastTick); }
    int64_t AverageFps() const;
    // What the tick timer does each second.
    void Tick();

    std::atomic<uint64_t> FrameCount{0};
    uint64_t FramesAtLastTick = 0;
    QTimer TickTimer;
    std::function<void()> OnTick;
    int64_t StartTick = 0;
    bool ClockRunning = false;
    bool ClockStarted = false;
    double AccumulatedSeconds = 0;

  private:
    Seconds total_, converted_;
};

}  // namespace reelcast

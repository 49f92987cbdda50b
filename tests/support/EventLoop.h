#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <thread>

namespace reelcast::test {

// Runs the event loop (where the end of a file is noticed) until pred holds or time runs out.
template <typename Pred>
bool PumpUntil(Pred pred, int milliseconds = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void Pump(int milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

}  // namespace reelcast::test

#pragma once

// A stop asked by a signal is given a short time: a job whose source blocks in the kernel (a
// dead network mount, a file another program holds a lease on) cannot answer it, and the
// program still ends, by the same signal, having removed the outputs it was writing.
#include <thread>

namespace reelcast {

class TStopDeadline {
  public:
    TStopDeadline();
    // Ends the watch; the program goes on.
    ~TStopDeadline();
    TStopDeadline(const TStopDeadline&) = delete;
    TStopDeadline& operator=(const TStopDeadline&) = delete;

    // The program was asked to end by signal: unless it has ended in good order within the
    // deadline, it ends then. Safe from a signal handler.
    static void Arm(int signal);

  private:
    void Watch();
    int pipe_[2] = {-1, -1};
    static inline int armEnd_ = -1;
    std::thread watcher_;
};

}  // namespace reelcast

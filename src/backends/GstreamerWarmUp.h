#pragma once

#include <thread>

namespace reelcast {

// Starts GStreamer and loads the plug-ins that every decoding graph uses, on a thread of its own
// while the caller does other work: the first graph then finds them ready. Only for runs where
// the graph decoder reads a file; the built-in decoder needs nothing of GStreamer. Nothing depends
// on it having run. Make it after the library logs are routed; it waits for its thread as it goes.
class TGstreamerWarmUp {
  public:
    TGstreamerWarmUp();
    ~TGstreamerWarmUp();
    TGstreamerWarmUp(const TGstreamerWarmUp&) = delete;
    TGstreamerWarmUp& operator=(const TGstreamerWarmUp&) = delete;

  private:
    std::thread thread_;
};

}  // namespace reelcast

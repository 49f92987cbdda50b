#pragma once

// Waiting for a pipeline to preroll, for no longer than there is work going on. Some demuxers
// neither preroll nor post an error on a damaged file (four bytes of RealMedia header): they
// pause their streaming task and wait for data that never comes. Instead of a fixed long
// time-out, the wait ends on an error, or as soon as no streaming task of the pipeline is running
// any more; a hard limit bounds the rest.
#include <gst/gst.h>

#include <atomic>

namespace ferrule {

class PrerollWait {
  public:
    // Called from the bus's sync handler: an error ends the wait at once.
    void NoteError() { error_ = true; }
    void ClearError() { error_ = false; }
    // True when the pipeline prerolled; false when it failed or cannot.
    [[nodiscard]] bool Wait(GstElement* pipeline);

  private:
    std::atomic<bool> error_{false};
};

}  // namespace ferrule

#pragma once

namespace reelcast {

// How handing an output on to the next file of a split went.
enum class TContinuation {
    Continued,    // the encoder goes on into the new file
    NotPossible,  // its codecs hold something back: nothing changed, end it and open a new one
    EndFailed,    // the file so far could not be completed
    BeginFailed,  // the file so far is complete; the new one could not be begun
};

// The output before the current one, where the encoder went on from it into the current one.
enum class TPreviousOutput {
    Complete,  // or there is none
    Held,      // it still waits for its last sound or pictures, which come with what follows
    Failed,    // writing or completing it failed
};

}  // namespace reelcast

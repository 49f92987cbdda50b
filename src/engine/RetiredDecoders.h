#pragma once

// Decoders given up on while they wait in the open of a source that does not answer (a dead
// mount): their run has ended without them, and they are destroyed on the main thread once the
// open returns. One still waiting when the program ends goes with the process.
#include <memory>

#include "backends/DecoderBase.h"

namespace reelcast {

// Keeps decoder (abandoned: AbandonWhileOpening answered true) until its open returns; main
// thread, with an event loop.
void RetireDecoder(std::unique_ptr<DecoderBase> decoder);

// Decoders kept so; main thread.
int RetiredDecoderCount();

}  // namespace reelcast

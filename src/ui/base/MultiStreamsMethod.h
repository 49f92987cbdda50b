#pragma once

namespace reelcast {

// What happens when a source holds several video or audio streams.
enum class TMultiStreamsMethod { FirstStream = 0, SelectByUser = 1 };

// "MultiStreamsMethod" of section "LastSettings" in the settings file, read each time; a stored 0
// is FirstStream, any other number SelectByUser.
TMultiStreamsMethod ReadMultiStreamsMethod(TMultiStreamsMethod def);
// False when the settings file could not be written.
[[nodiscard]] bool WriteMultiStreamsMethod(TMultiStreamsMethod method);

}  // namespace reelcast

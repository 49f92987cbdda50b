#pragma once

// The one-byte key the shipped ".xpf" data files are XOR-ed with. The build-time scrambler and the
// program's readers must agree on it, so both include this header.
namespace reelcast {
inline constexpr unsigned char kScrambleKey = 0xA7;
}  // namespace reelcast

#pragma once

// What a written file holds, read back through FFmpeg as a player would: its streams, where
// each starts and ends, and whether its first and last second decode. Only those two seconds
// are decoded, so reading a long file back costs about as much as a short one.
#include <QString>
#include <cstdint>
#include <vector>

namespace reelcast {

enum class TReadBackKind : std::uint8_t { Picture = 0, Sound = 1 };

// One picture or sound stream of the file; times in seconds of the file's time line.
struct TReadBackStream {
    TReadBackKind Kind = TReadBackKind::Picture;
    double Start = -1;  // the earliest packet's time; -1 when it holds none
    double End = -1;    // where its last packet ends; -1 when it was not reached
};

enum class TReadBackDecode : std::uint8_t {
    Clean = 0,
    FirstSecondFailed,  // a packet of the first second did not decode
    LastSecondFailed,   // a packet of the last second did not decode, or the file ends damaged
};

struct TReadBack {
    bool Opened = false;
    QString OpenError;  // FFmpeg's words when it did not open
    std::vector<TReadBackStream> Streams;
    TReadBackDecode Decode = TReadBackDecode::Clean;
};

// Reads path back. Any thread; it touches nothing but the file.
TReadBack ReadBackOutput(const QString& path);

}  // namespace reelcast

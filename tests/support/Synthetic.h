#pragma once

// Synthetic pictures and sound for feeding encoders.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace reelcast::test {

// An IYUV picture (rows padded to 4 bytes) of moving luma ramps; frame shifts the pattern.
inline std::vector<uint8_t> IyuvFrame(int width, int height, int frame) {
    const int ys = (width + 3) & ~3, cs = ((width + 1) / 2 + 3) & ~3;
    const int lumaRows = (height + 1) & ~1, chromaRows = (height + 1) / 2;
    std::vector<uint8_t> data(static_cast<size_t>(ys) * lumaRows + 2u * cs * chromaRows, 128);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            data[static_cast<size_t>(y) * ys + x] =
                static_cast<uint8_t>(16 + (x + y + frame * 4) % 200);
    return data;
}

// A 440 Hz tone, 16-bit interleaved; offset is the first sample's index.
inline std::vector<int16_t> Tone(int rate, int channels, int samples, long long offset) {
    std::vector<int16_t> pcm(static_cast<size_t>(samples) * channels);
    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(
                8000 * std::sin(2 * std::numbers::pi * 440 * (offset + i) / rate));
    return pcm;
}

}  // namespace reelcast::test

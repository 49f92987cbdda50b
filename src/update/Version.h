#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace reelcast {

// A version number "major.minor.patch". Each part is -1 until parsed.
struct TVersionTriple {
    std::int32_t Major = -1;
    std::int32_t Minor = -1;
    std::int32_t Patch = -1;

    friend auto operator<=>(const TVersionTriple&, const TVersionTriple&) = default;
};

// The text must hold exactly two dots with a whole number before, between and after them;
// anything else does not parse.
std::optional<TVersionTriple> ParseVersion(const QString& text);

// True only when both texts parse and the published version is strictly higher.
[[nodiscard]] bool IsNewerVersion(const QString& running, const QString& published);

}  // namespace reelcast

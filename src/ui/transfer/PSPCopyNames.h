#pragma once

#include <QString>
#include <optional>

namespace reelcast {

// The numbers of copies on the PSP ("Video File Number:").
inline constexpr int kFirstPSPOutputIndex = 10000;
inline constexpr int kLastPSPOutputIndex = 99999;
inline constexpr int kDefaultPSPOutputIndex = 10001;

// folder (ending in "/") + prefix + the number in five digits + ".mp4".
QString NumberedCopyPath(const QString& folder, const QString& prefix, int number);

// The first numbered name from index on under which folder holds no file; index moves past the
// number taken. nullopt when every number up to the last is taken; index is left as it was.
std::optional<QString> NextNumberedCopyPath(const QString& folder, const QString& prefix,
                                            int& index);

}  // namespace reelcast

#pragma once

#include <QByteArray>
#include <QString>

#include "core/Result.h"
#include "profiles/Profile.h"

namespace reelcast {

// The profile as the XML that TProfile::LoadFromFile reads back into the same profile: its main
// attributes and every parameter with its value as the default.
QByteArray ProfileXml(const TProfile& profile);

// Writes the profile to path whole or not at all (a temporary file renamed over it), so a
// crash never leaves half a profile. An OutputUnwritable failure with the system's words.
[[nodiscard]] TResult WriteProfileFile(const TProfile& profile, const QString& path);

}  // namespace reelcast

#pragma once

// What a profile may hold. Profiles are shared as files, so only the containers Reelcast writes,
// the encoders it knows and, for each of them, options known to be harmless get through, and
// every value must fit its parameter. The messages name the refused parameter.
#include <QString>

#include "core/Result.h"
#include "profiles/Profile.h"

namespace reelcast {

// Whether the profile may be used; a Refused failure whose Why names the refused parameter.
[[nodiscard]] TResult ProfileUsable(const TProfile& profile);
// The same as text, for the command line: why the profile cannot be used; empty when it can.
QString CheckProfile(const TProfile& profile);

// Why value cannot be the value of item (a parameter of profile); empty when it can.
QString CheckProfileValue(const TProfile& profile, const TProfileItem& item, const QString& value);

// Gives the parameter key the value, as the command line and the settings grid do: the item
// must exist, be editable and take the value. The reason when it does not; empty when set.
QString SetProfileValue(TProfile& profile, const QString& key, const QString& value);

// Whether Reelcast writes output files of this container format (an FFmpeg muxer name).
[[nodiscard]] bool IsSupportedFormat(const QString& format);

}  // namespace reelcast

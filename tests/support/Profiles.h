#pragma once

#include <initializer_list>
#include <memory>
#include <utility>

#include "profiles/Profile.h"

namespace reelcast::test {

// Adds a parameter to profile.
inline void AddParameter(TProfile& profile, const QString& key, const QString& value) {
    auto item = std::make_unique<TProfileItem>();
    item->Name = key;
    item->Value = value;
    profile.AddItem(std::move(item));
}

// A profile of the given container, extension and type holding the given parameters.
inline TProfile MakeProfile(const char* format, const char* ext, uint8_t type,
                            std::initializer_list<std::pair<const char*, const char*>> items) {
    TProfile p;
    p.Name = "test";
    p.Format = format;
    p.Ext = ext;
    p.ProfileType = static_cast<TProfileType>(type);
    for (const auto& [key, value] : items)
        AddParameter(p, key, value);
    return p;
}

}  // namespace reelcast::test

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

// The Windows Media plug-in's profile of the tests: WMV 8 and WMA 2 at 600 kbit/s, of the given
// frame size and rate ("auto" and "0": the source's).
inline TProfile WmvPluginProfile(const char* size = "320x240", const char* rate = "15") {
    return MakeProfile("asf", "asf", 1,
                       {{"vcodec", "{32564D57-0000-0010-8000-00AA00389B71}"},
                        {"acodec", "{00000161-0000-0010-8000-00AA00389B71}"},
                        {"aformat", "2"},
                        {"b", "600"},
                        {"s", size},
                        {"r", rate},
                        {"abufwin", "0"},
                        {"quality", "0"},
                        {"secskeyframe", "2"}});
}

// The RealMedia plug-in's profile of the tests: RealVideo at 500 kbit/s, the source's size and
// rate.
inline TProfile RealPluginProfile() {
    return MakeProfile("rm", "rm", 2,
                       {{"vcodec", "1"},
                        {"acodec", "2"},
                        {"b", "500"},
                        {"s", "auto"},
                        {"r", "0"},
                        {"usepreset", "0"},
                        {"vmode", "0"},
                        {"amode", "0"},
                        {"g", "25"}});
}

}  // namespace reelcast::test

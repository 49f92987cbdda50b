#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace reelcast {

struct TProfileInfo {
    QString ProfileName;
    QString Ext;
    QString ProfileFile;  // relative to the profile folder
    QString IconFileName;
    QString Desc;
    bool Own = false;  // a profile of the user's own: ProfileFile is in OwnProfileFolder()
};

struct TFormatInfo {
    QString Caption;
    QString IconFileName;
    std::vector<TProfileInfo> Profiles;
};

struct TCategoryInfo {
    QString Caption;
    QString IconFileName;
    std::vector<TFormatInfo> Formats;
    bool Own = false;  // "My Profiles"
};

// The catalogue of output profiles: categories, their formats and each format's profiles, from
// the scrambled "RCDeploy.xpf". Entries are addressed by their positions.
class TProfileDeploy {
  public:
    std::vector<TCategoryInfo> Categories;
    std::int32_t CategoryButtonWidth = 180;
    std::int32_t CategoryIconWidth = 0;
    std::int32_t CategoryIconHeight = 0;
    std::int32_t FormatButtonWidth = 0;
    std::int32_t FormatIconWidth = 0;
    std::int32_t FormatIconHeight = 0;
    std::int32_t ProfileIconWidth = 0;
    std::int32_t ProfileIconHeight = 0;

    [[nodiscard]] bool LoadFromFile(const QString& path);
    // Reads unscrambled catalogue XML.
    [[nodiscard]] bool LoadFromBytes(const QByteArray& xml);
};

// Full path of an entry's profile file; empty for a name that would lead outside its folder.
QString CatalogueProfilePath(const TProfileInfo& profile);

// The program-wide catalogue.
TProfileDeploy& GetProfileDeploy();

}  // namespace reelcast

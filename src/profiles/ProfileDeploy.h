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

// The program-wide catalogue.
TProfileDeploy& GetProfileDeploy();

}  // namespace reelcast

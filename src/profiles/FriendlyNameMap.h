#pragma once

#include <QString>
#include <cstdint>
#include <map>

namespace reelcast {

class IniFile;

enum class TProfileType : std::uint8_t;

struct TFriendlyNameItem {
    QString Caption;
    QString Description;
};

// Readable captions and one-line descriptions of the profile parameters' short keys. Keys compare
// case-sensitively; "param--value" keys name one value of a parameter, and "kind.param" keys
// (the kind as profiles spell their ProfileType: "avcodec", "wmv", "real") a parameter whose
// meaning in that kind of profile is its own.
class TFriendlyNameMap {
  public:
    // Reads section "NAME_MAP" (captions) and "NAME_DESC" (descriptions) of an INI file. A
    // missing file changes nothing.
    void LoadFromFile(const QString& path);
    // Loads the table compiled into the program under the resource name (e.g. "ITEMS_DICT").
    void LoadFromResource(const QString& name, const QString& type);
    void LoadFromIni(const IniFile& ini);
    // The key itself when the map does not know it.
    QString GetCaption(const QString& key) const;
    QString GetDescription(const QString& key) const;
    // The same for a parameter of a profile of the given kind: its "kind.param" entry where the
    // map has one.
    QString GetCaption(const QString& key, TProfileType kind) const;
    QString GetDescription(const QString& key, TProfileType kind) const;
    int Count() const { return static_cast<int>(items_.size()); }

  private:
    std::map<QString, TFriendlyNameItem> items_;
};

// The program-wide map, loaded from the "ITEMS_DICT" resource on first use.
TFriendlyNameMap& GetFriendlyNameMap();

}  // namespace reelcast

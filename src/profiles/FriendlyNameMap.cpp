/*
 * Turns short parameter keys into readable captions and descriptions, held in one sorted map.
 * Loading from a file or from a resource ends in LoadFromIni, which empties the map before
 * refilling it; a source that cannot be opened leaves the old entries in place. Look-ups need no
 * error path, because an unknown key is handed back as its own text.
 */
#include "profiles/FriendlyNameMap.h"

#include <QFile>
#include <QFileInfo>

#include "core/IniFile.h"
#include "core/ShellHelpers.h"
#include "profiles/Profile.h"

namespace reelcast {

namespace {

// For example "b" in a WMV profile becomes "wmv.b".
QString KindKey(const QString& key, TProfileType kind) {
    switch (kind) {
        case TProfileType::AVCodec:
            return QStringLiteral("avcodec.") + key;
        case TProfileType::WMV:
            return QStringLiteral("wmv.") + key;
        case TProfileType::Real:
            return QStringLiteral("real.") + key;
    }
    return key;
}

}  // namespace

void TFriendlyNameMap::LoadFromFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        return;
    LoadFromIni(IniFile(path));
}

void TFriendlyNameMap::LoadFromIni(const IniFile& ini) {
    items_.clear();
    const QString names = QStringLiteral("NAME_MAP");
    // Read whole: a look-up per key made this quadratic in the map's size.
    const QHash<QString, QString> captions = ini.ReadSectionValues(names);
    const QHash<QString, QString> descriptions = ini.ReadSectionValues(QStringLiteral("NAME_DESC"));
    for (const QString& key : ini.ReadSection(names)) {
        // Both hashes are asked in lower case while the map keeps the key as the section spells
        // it, so keys differing only in case stay separate entries but share one text.
        const QString lower = key.toLower();
        const QString caption = captions.value(lower, key);
        // Without a description the caption stands in, and without a caption the key does.
        // try_emplace keeps the first entry when a key repeats.
        items_.try_emplace(key, TFriendlyNameItem{caption, descriptions.value(lower, caption)});
    }
}

void TFriendlyNameMap::LoadFromResource(const QString& name, const QString& type) {
    // Resources are compiled in under ":/<type>/<name>".
    QFile resource(QStringLiteral(":/%1/%2").arg(type, name));
    if (!resource.open(QIODevice::ReadOnly))
        return;
    // Read in memory: nothing of the program is read back from a shared temporary folder.
    LoadFromIni(IniFile(IniFile::TInMemory{}, resource.readAll()));
}

QString TFriendlyNameMap::GetCaption(const QString& key) const {
    const auto it = items_.find(key);
    return it == items_.end() ? key : it->second.Caption;
}

QString TFriendlyNameMap::GetDescription(const QString& key) const {
    const auto it = items_.find(key);
    return it == items_.end() ? key : it->second.Description;
}

QString TFriendlyNameMap::GetCaption(const QString& key, TProfileType kind) const {
    const QString own = KindKey(key, kind);
    return items_.count(own) ? GetCaption(own) : GetCaption(key);
}

QString TFriendlyNameMap::GetDescription(const QString& key, TProfileType kind) const {
    const QString own = KindKey(key, kind);
    return items_.count(own) ? GetDescription(own) : GetDescription(key);
}

TFriendlyNameMap& GetFriendlyNameMap() {
    // Built once, on the first call; every caller then shares this one changeable object.
    static TFriendlyNameMap map = [] {
        TFriendlyNameMap m;
        m.LoadFromResource(QStringLiteral("ITEMS_DICT"), QStringLiteral("CUSTOM"));
        return m;
    }();
    return map;
}

}  // namespace reelcast

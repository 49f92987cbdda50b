#include "profiles/FriendlyNameMap.h"

#include <QFile>
#include <QFileInfo>

#include "core/IniFile.h"
#include "core/ShellHelpers.h"

namespace reelcast {

void TFriendlyNameMap::LoadFromFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        return;
    items_.clear();
    const IniFile ini(path);
    const QString names = QStringLiteral("NAME_MAP");
    const QString descs = QStringLiteral("NAME_DESC");
    for (const QString& key : ini.ReadSection(names)) {
        const QString caption = ini.ReadString(names, key, key);
        items_.try_emplace(key, TFriendlyNameItem{caption, ini.ReadString(descs, key, caption)});
    }
}

void TFriendlyNameMap::LoadFromResource(const QString& name, const QString& type) {
    // Resources are compiled in under ":/<type>/<name>".
    QFile resource(QStringLiteral(":/%1/%2").arg(type, name));
    if (!resource.open(QIODevice::ReadOnly))
        return;
    const QString temp = MakeTempFileName(QStringLiteral(".ini"));
    if (temp.isEmpty())
        return;
    {
        QFile out(temp);
        if (!out.open(QIODevice::WriteOnly) || out.write(resource.readAll()) < 0) {
            out.remove();
            return;
        }
    }
    LoadFromFile(temp);
    QFile::remove(temp);
}

QString TFriendlyNameMap::GetCaption(const QString& key) const {
    const auto it = items_.find(key);
    return it == items_.end() ? key : it->second.Caption;
}

QString TFriendlyNameMap::GetDescription(const QString& key) const {
    const auto it = items_.find(key);
    return it == items_.end() ? key : it->second.Description;
}

TFriendlyNameMap& GetFriendlyNameMap() {
    static TFriendlyNameMap map = [] {
        TFriendlyNameMap m;
        m.LoadFromResource(QStringLiteral("ITEMS_DICT"), QStringLiteral("CUSTOM"));
        return m;
    }();
    return map;
}

}  // namespace reelcast

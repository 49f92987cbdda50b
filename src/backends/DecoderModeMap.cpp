/*
 * Keeps a table from file extension to decoder mode, filled from an ini file and written back to
 * one. The "Ext" section lists the extensions, and each has a section of its own with note and
 * mode; lookups that find no entry fall back to the default mode. GetDecoderModeMap hands out one
 * shared instance, built on first use.
 */
#include "backends/DecoderModeMap.h"

#include <QFile>
#include <QFileInfo>
#include <iterator>

#include "core/IniFile.h"

namespace reelcast {

namespace {
const QString kDefault = QStringLiteral("Default");
const QString kDefaultKey = QStringLiteral("DefaultDecoderMode");
const QString kExt = QStringLiteral("Ext");
const QString kNote = QStringLiteral("Note");
const QString kMode = QStringLiteral("DecoderMode");
}  // namespace

bool TDecoderModeMap::Load(const QString& path) {
    items_.clear();
    if (!QFileInfo(path).isFile())
        return false;
    const IniFile ini(path);
    defaultMode_ = static_cast<std::uint8_t>(ini.ReadInteger(kDefault, kDefaultKey, 0));
    for (const QString& ext : ini.ReadSection(kExt)) {
        TDecoderModeMapItem item;
        item.Ext = ext;
        item.Note = ini.ReadString(ext, kNote, QString());
        item.Mode = static_cast<std::uint8_t>(ini.ReadInteger(ext, kMode, 0));
        // An extension listed twice keeps its first entry, as try_emplace leaves an existing key
        // alone.
        items_.try_emplace(ext, item);
    }
    return true;
}

bool TDecoderModeMap::Save(const QString& path) const {
    // The old file goes first, so sections of removed extensions do not survive; if it cannot be
    // deleted, nothing is written.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return false;
    IniFile ini(path);
    ini.WriteInteger(kDefault, kDefaultKey, defaultMode_);
    for (const auto& [ext, item] : items_) {
        ini.WriteString(kExt, ext.toLower(), QString());
        ini.WriteString(ext, kNote, item.Note);
        ini.WriteInteger(ext, kMode, item.Mode);
    }
    return ini.Flush();
}

std::uint8_t TDecoderModeMap::GetMode(const QString& ext) const {
    const auto it = items_.find(ext);
    return it == items_.end() ? defaultMode_ : it->second.Mode;
}

void TDecoderModeMap::SetItem(const TDecoderModeMapItem& item) {
    items_[item.Ext] = item;
}

bool TDecoderModeMap::Remove(const QString& ext) {
    return items_.erase(ext) > 0;
}

bool TDecoderModeMap::GetItem(int index, TDecoderModeMapItem& item) const {
    if (index < 0 || index >= Count())
        return false;
    // Map iterators step one by one, so the cost grows with index.
    item = std::next(items_.begin(), index)->second;
    return true;
}

TDecoderModeMap& GetDecoderModeMap() {
    static TDecoderModeMap map;
    return map;
}

}  // namespace reelcast

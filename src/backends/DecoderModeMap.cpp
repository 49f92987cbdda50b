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

// A name from the file as it may be shown: short, printable.
QString Shown(const QString& text) {
    QString shown;
    for (const QChar c : text.left(40))
        shown += c.isPrint() ? c : QChar(u'?');
    return shown;
}

// The mode stored under key; fallback, with a note, when it names none.
std::uint8_t ReadMode(const IniFile& ini, const QString& section, const QString& key,
                      std::uint8_t missing, std::uint8_t fallback, QStringList& notes) {
    if (!ini.ValueExists(section, key))
        return missing;
    bool ok = false;
    const int mode = ini.ReadString(section, key, QString()).toInt(&ok, 10);
    if (ok && mode >= BuiltInThenDirectShow && mode <= DirectShowOnly)
        return static_cast<std::uint8_t>(mode);
    notes << QStringLiteral("the decoder table's %1 of [%2] names no mode; mode %3 is used")
                 .arg(key, Shown(section))
                 .arg(fallback);
    return fallback;
}

}  // namespace

bool TDecoderModeMap::Load(const QString& path) {
    items_.clear();
    notes_.clear();
    if (!QFileInfo(path).isFile())
        return false;
    const IniFile ini(path);
    defaultMode_ =
        ReadMode(ini, kDefault, kDefaultKey, BuiltInThenDirectShow, BuiltInThenDirectShow, notes_);
    for (const QString& ext : ini.ReadSection(kExt)) {
        TDecoderModeMapItem item;
        item.Ext = ext;
        item.Note = ini.ReadString(ext, kNote, QString());
        item.Mode = ReadMode(ini, ext, kMode, BuiltInThenDirectShow, defaultMode_, notes_);
        items_.try_emplace(ext, item);
    }
    return true;
}

bool TDecoderModeMap::Save(const QString& path) const {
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
    item = std::next(items_.begin(), index)->second;
    return true;
}

TDecoderModeMap& GetDecoderModeMap() {
    static TDecoderModeMap map;
    return map;
}

}  // namespace reelcast

/*
 * Keeps decoder modes by file extension, read from INI files in one or two layers and written back
 * whole or as a difference. Load empties the map and hands the file to ReadLayer, which lays a
 * default mode, removals and items over what is already there; LoadLayered runs it a second time
 * for the user's file, so the later layer wins. TableText and ChangesText build their text in an
 * in-memory IniFile through WriteItem, in the layout ReadLayer reads.
 */
#include "backends/DecoderModeMap.h"

#include <QFileInfo>
#include <iterator>
#include <utility>

#include "core/FileReplace.h"
#include "core/IniFile.h"

namespace reelcast {

namespace {
const QString kDefault = QStringLiteral("Default");
const QString kDefaultKey = QStringLiteral("DefaultDecoderMode");
const QString kExt = QStringLiteral("Ext");
const QString kNote = QStringLiteral("Note");
const QString kMode = QStringLiteral("DecoderMode");
const QString kRemoved = QStringLiteral("Removed");

// A name from the file as it may be shown: short, printable.
QString Shown(const QString& text) {
    QString shown;
    for (const QChar c : text.left(40))
        shown += c.isPrint() ? c : QChar(u'?');
    return shown;
}

// The table's name in a note: the shipped one, or the user's copy over it.
QString TableName(bool shipped) {
    return shipped ? QStringLiteral("the decoder table") : QStringLiteral("your decoder table");
}

// The mode stored under key; fallback, with a note, when it names none.
std::uint8_t ReadMode(const IniFile& ini, const QString& section, const QString& key,
                      std::uint8_t missing, std::uint8_t fallback, bool shipped,
                      QStringList& notes) {
    // An absent key answers missing without a note; only a value that names no mode gives fallback
    // and a note.
    if (!ini.ValueExists(section, key))
        return missing;
    bool ok = false;
    const int mode = ini.ReadString(section, key, QString()).toInt(&ok, 10);
    // toInt gives 0 for text it cannot read, which is a valid mode, so ok has to be tested too:
    // "x" would otherwise pass as BuiltInThenDirectShow, while "7" fails the range.
    if (ok && mode >= BuiltInThenDirectShow && mode <= DirectShowOnly)
        return static_cast<std::uint8_t>(mode);
    notes << QStringLiteral("%1's %2 of [%3] names no mode; mode %4 is used")
                 .arg(TableName(shipped), key, Shown(section))
                 .arg(fallback);
    return fallback;
}

void WriteItem(IniFile& ini, const TDecoderModeMapItem& item) {
    // An item takes two places: a key under "Ext", by which ReadLayer finds it, and a section of
    // its own with the note and mode.
    ini.WriteString(kExt, item.Ext.toLower(), QString());
    ini.WriteString(item.Ext, kNote, item.Note);
    ini.WriteInteger(item.Ext, kMode, item.Mode);
}

}  // namespace

bool TDecoderModeMap::Load(const QString& path) {
    items_.clear();
    notes_.clear();
    if (!QFileInfo(path).isFile())
        return false;
    ReadLayer(path, true);
    return true;
}

bool TDecoderModeMap::LoadLayered(const QString& shippedPath, const QString& userPath) {
    // A missing shipped table does not stop the user's copy from being read; it then lies over an
    // empty map.
    const bool shipped = Load(shippedPath);
    if (!QFileInfo(userPath).isFile())
        return shipped;
    ReadLayer(userPath, false);
    return true;
}

void TDecoderModeMap::ReadLayer(const QString& path, bool shipped) {
    const IniFile ini(path);
    // A copy over the shipped table sets the default only where it says so.
    if (shipped || ini.ValueExists(kDefault, kDefaultKey))
        defaultMode_ = ReadMode(ini, kDefault, kDefaultKey, BuiltInThenDirectShow,
                                BuiltInThenDirectShow, shipped, notes_);
    // Runs over the whole map because its keys are case-sensitive: ".avi" here drops both ".avi"
    // and ".AVI".
    for (const QString& removed : ini.ReadSection(kRemoved))
        std::erase_if(items_, [&](const auto& entry) {
            return entry.first.compare(removed, Qt::CaseInsensitive) == 0;
        });
    // Within one file the first of equal keys wins; over the layer below, the file's.
    std::map<QString, TDecoderModeMapItem> layer;
    for (const QString& ext : ini.ReadSection(kExt)) {
        TDecoderModeMapItem item;
        item.Ext = ext;
        item.Note = ini.ReadString(ext, kNote, QString());
        // The fallback is the default mode settled above, so the default has to be read first.
        // With a default of 2, an item whose mode is "9" gets 2, and one without the key gets 0.
        item.Mode = ReadMode(ini, ext, kMode, BuiltInThenDirectShow, defaultMode_, shipped, notes_);
        layer.try_emplace(ext, item);
    }
    for (auto& [ext, item] : layer)
        items_.insert_or_assign(ext, std::move(item));
}

QByteArray TDecoderModeMap::TableText() const {
    IniFile ini(IniFile::TInMemory{}, {});
    ini.WriteInteger(kDefault, kDefaultKey, defaultMode_);
    for (const auto& [ext, item] : items_)
        WriteItem(ini, item);
    return ini.Content();
}

QByteArray TDecoderModeMap::ChangesText(const TDecoderModeMap& base) const {
    IniFile ini(IniFile::TInMemory{}, {});
    if (defaultMode_ != base.defaultMode_)
        ini.WriteInteger(kDefault, kDefaultKey, defaultMode_);
    QStringList removed;
    for (const auto& [ext, item] : base.items_)
        if (!items_.contains(ext)) {
            ini.WriteString(kRemoved, ext, QString());
            removed << ext;
        }
    for (const auto& [ext, item] : items_) {
        const auto old = base.items_.find(ext);
        // A removal takes every case of its extension: those kept are read again after it.
        const bool hit = removed.contains(ext, Qt::CaseInsensitive);
        // With ".avi" and ".AVI" in base and only ".avi" kept, reading the removal of ".AVI" drops
        // both, so the unchanged ".avi" is written again.
        if (hit || old == base.items_.end() || !(old->second == item))
            WriteItem(ini, item);
    }
    return ini.Content();
}

int TDecoderModeMap::Save(const QString& path) const {
    return ReplaceFile(path, TableText());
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
    // A map iterator moves one entry at a time, so the cost grows with index, and the check above
    // keeps it from passing the end.
    item = std::next(items_.begin(), index)->second;
    return true;
}

TDecoderModeMap& GetDecoderModeMap() {
    // Built on the first call, once even when threads race for it; later access to the map is not
    // locked here.
    static TDecoderModeMap map;
    return map;
}

}  // namespace reelcast

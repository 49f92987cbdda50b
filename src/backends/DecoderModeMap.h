#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>

namespace reelcast {

// Which decoder reads a kind of file, and whether the other may be tried after it.
enum TDecoderMode : std::uint8_t {
    BuiltInThenDirectShow = 0,
    DirectShowThenBuiltIn = 1,
    BuiltInOnly = 2,
    DirectShowOnly = 3,
};

struct TDecoderModeMapItem {
    QString Ext;  // with the leading dot, ".avi"
    QString Note;
    std::uint8_t Mode = 0;

    bool operator==(const TDecoderModeMapItem&) const = default;
};

// Decoder modes by file extension, from "DecoderMode.cfg". Keys compare case-sensitively.
class TDecoderModeMap {
  public:
    // Empties the map and reads the file; false (default mode unchanged) when it is missing. A
    // mode that names none is the default's (for the default, BuiltInThenDirectShow), with a
    // note.
    [[nodiscard]] bool Load(const QString& path);
    // Reads the shipped table, then the user's copy over it: the copy's default mode (where it
    // names one; otherwise as Load leaves it) and items win, and the extensions it lists in section
    // "Removed" (compared without regard to case, as the file's keys are) are dropped before its
    // items are read. False when neither file exists.
    [[nodiscard]] bool LoadLayered(const QString& shippedPath, const QString& userPath);
    // What the last load could not use, and what it used instead, for the user.
    const QStringList& Notes() const { return notes_; }

    // The whole map as its file holds it; the "Ext" keys are written in lower case.
    QByteArray TableText() const;
    // What the map holds that base does not, as a user's copy that LoadLayered reads over base:
    // the default mode when it differs, the items that are new or differ, and base's extensions
    // that the map dropped. Empty when the map holds what base holds.
    QByteArray ChangesText(const TDecoderModeMap& base) const;
    // Replaces the file with TableText, all at once: a failed save leaves the old file. The errno
    // of the step that failed; 0 on success.
    [[nodiscard]] int Save(const QString& path) const;
    // The mode of ext exactly, or the default mode.
    std::uint8_t GetMode(const QString& ext) const;
    void SetItem(const TDecoderModeMapItem& item);
    [[nodiscard]] bool Remove(const QString& ext);
    int Count() const { return static_cast<int>(items_.size()); }
    // The index-th item in key order; false when index is not below Count().
    [[nodiscard]] bool GetItem(int index, TDecoderModeMapItem& item) const;
    std::uint8_t GetDefaultMode() const { return defaultMode_; }
    void SetDefaultMode(std::uint8_t mode) { defaultMode_ = mode; }

    // The same items and default mode; the notes do not count.
    bool operator==(const TDecoderModeMap& other) const {
        return defaultMode_ == other.defaultMode_ && items_ == other.items_;
    }

  private:
    // Reads one file's default mode and items over the map: the shipped table's, or the user's
    // copy, which sets the default mode only where it names one.
    void ReadLayer(const QString& path, bool shipped);

    std::map<QString, TDecoderModeMapItem> items_;
    std::uint8_t defaultMode_ = 0;
    QStringList notes_;
};

// The program-wide map.
TDecoderModeMap& GetDecoderModeMap();

}  // namespace reelcast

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
};

// Decoder modes by file extension, from "DecoderMode.cfg". Keys compare case-sensitively.
class TDecoderModeMap {
  public:
    // Empties the map and reads the file; false (default mode unchanged) when it is missing. A
    // mode that names none is the default's (for the default, BuiltInThenDirectShow), with a
    // note.
    [[nodiscard]] bool Load(const QString& path);
    // What the last Load could not use, and what it used instead, for the user.
    const QStringList& Notes() const { return notes_; }
    // Replaces the file with the map; the "Ext" keys are written in lower case.
    [[nodiscard]] bool Save(const QString& path) const;
    // The mode of ext exactly, or the default mode.
    std::uint8_t GetMode(const QString& ext) const;
    void SetItem(const TDecoderModeMapItem& item);
    [[nodiscard]] bool Remove(const QString& ext);
    int Count() const { return static_cast<int>(items_.size()); }
    // The index-th item in key order; false when index is not below Count().
    [[nodiscard]] bool GetItem(int index, TDecoderModeMapItem& item) const;
    std::uint8_t GetDefaultMode() const { return defaultMode_; }
    void SetDefaultMode(std::uint8_t mode) { defaultMode_ = mode; }

  private:
    std::map<QString, TDecoderModeMapItem> items_;
    std::uint8_t defaultMode_ = 0;
    QStringList notes_;
};

// The program-wide map.
TDecoderModeMap& GetDecoderModeMap();

}  // namespace reelcast

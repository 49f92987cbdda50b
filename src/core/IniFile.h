#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace reelcast {

// An INI file with the rules of Windows private-profile files: section and key names compare
// without regard to case, a missing key gives the caller's default, booleans are "1"/"0", a value
// that is not a decimal integer reads as the default, and lines the caller does not change stay as
// they are. Any text is a value: one that would not read back plainly is written quoted and
// escaped (core/IniValue.h). Writes are kept in memory until Flush (or destruction), which
// replaces the file atomically so that a crash never leaves it half-written; a link in the
// file's place is replaced by a file, never written through.
class IniFile {
  public:
    explicit IniFile(QString path);
    // Read from bytes in memory, never from or to a file: Flush writes nothing.
    struct TInMemory {};
    IniFile(TInMemory, const QByteArray& content);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& Path() const { return path_; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    [[nodiscard]] bool ReadBool(const QString& section, const QString& key, bool def) const;
    [[nodiscard]] bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSections() const;
    // The key names of a section, in file order.
    QStringList ReadSection(const QString& section) const;
    // The values of a section's keys in one pass, as ReadString gives them, by key name in
    // lower case.
    QHash<QString, QString> ReadSectionValues(const QString& section) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);

    // Writes pending changes; false when the file could not be written.
    [[nodiscard]] bool Flush();
    // The text as Flush writes it.
    QByteArray Content() const;

  private:
    struct Line {
        enum Kind { Other, Section, Entry } kind = Other;
        QString text;   // the line as it stands in the file
        QString name;   // section or key name
        QString value;  // entry value, decoded
    };

    // Index range [begin, end) of a section's lines after its header; begin == -1 when absent.
    void Parse(const QByteArray& content);
    std::pair<int, int> FindSection(const QString& section) const;
    int FindEntry(const QString& section, const QString& key) const;

    QString path_;
    std::vector<Line> lines_;
    bool dirty_ = false;
};

}  // namespace reelcast

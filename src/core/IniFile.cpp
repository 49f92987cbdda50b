/*
 * Keeps an INI file as a list of lines, each with its text beside the name and value parsed from
 * it, so that lines nobody changes are saved with the text they were read with. Parse fills the
 * list once, at construction; look-ups by section and key then search it from the top through
 * FindSection and FindEntry. Writes change the list and set dirty_, and Flush joins the lines and
 * replaces the file only when that flag is set.
 */
#include "core/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "core/FileReplace.h"
#include "core/Folders.h"
#include "core/IniValue.h"
#include "core/SmallFile.h"

namespace reelcast {

namespace {

// Settings and tables are small; a larger file is not one of them (and would take the start).
constexpr off_t kMostBytes = 4 << 20;

// The file's bytes when it is a regular file of a sane size; empty otherwise. Opened without
// blocking, so a FIFO or a device in its place never holds the program up.
QByteArray ReadRegularFile(const QString& path) {
    return ReadSmallFile(path, kMostBytes).Bytes;
}

}  // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {
    Parse(ReadRegularFile(path_));
}

// Leaves path_ empty, which is how Flush knows that there is no file to write.
IniFile::IniFile(TInMemory, const QByteArray& content) {
    Parse(content);
}

void IniFile::Parse(const QByteArray& content) {
    const QString text = QString::fromUtf8(content);
    const QStringList rawLines = text.split(u'\n');
    for (qsizetype i = 0; i < rawLines.size(); ++i) {
        QString raw = rawLines[i];
        // Content ends lines with a plain line feed, so a file with Windows line ends loses them
        // throughout at the first save.
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        // "a=1\n" splits into "a=1" and an empty piece; kept, that piece would add a blank line to
        // the file with each save.
        if (i == rawLines.size() - 1 && raw.isEmpty())
            break;  // text after the last newline
        Line line;
        line.text = raw;
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            line.kind = Line::Section;
            // In "[Main]" close is 5, so the 4 characters from index 1 are taken. Without a
            // closing bracket the rest of the line is the name.
            line.name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
        } else if (!trimmed.startsWith(u';')) {
            const qsizetype eq = trimmed.indexOf(u'=');
            // The first "=" divides the line, so a value may hold more of them. A line without
            // one, or with nothing before it, stays Other: it is saved again but no look-up finds
            // it.
            if (eq > 0) {
                line.kind = Line::Entry;
                line.name = trimmed.left(eq).trimmed();
                line.value = DecodeIniValue(trimmed.mid(eq + 1));
            }
        }
        lines_.push_back(std::move(line));
    }
}

IniFile::~IniFile() {
    // Writers that must know whether their changes were kept flush first.
    static_cast<void>(Flush());
}

// The first header of that name counts; keys under a later header with the same name are not
// found. The -1 of an absent section stops the callers' loops through their i >= 0 test.
std::pair<int, int> IniFile::FindSection(const QString& section) const {
    const int n = static_cast<int>(lines_.size());
    for (int i = 0; i < n; ++i) {
        if (lines_[i].kind != Line::Section ||
            lines_[i].name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        int end = i + 1;
        while (end < n && lines_[end].kind != Line::Section)
            ++end;
        return {i + 1, end};
    }
    return {-1, -1};
}

int IniFile::FindEntry(const QString& section, const QString& key) const {
    const auto [begin, end] = FindSection(section);
    for (int i = begin; i >= 0 && i < end; ++i) {
        if (lines_[i].kind == Line::Entry && lines_[i].name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const int i = FindEntry(section, key);
    return i < 0 ? def : lines_[i].value;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const int i = FindEntry(section, key);
    if (i < 0)
        return def;
    bool ok = false;
    // Fails for an empty value and for a number too large for an int as well, so these give the
    // default too.
    const int value = lines_[i].value.toInt(&ok, 10);
    return ok ? value : def;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    // Any number but 0 is true, so "2" is; "yes" is not a number and gives the default.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
    return FindEntry(section, key) >= 0;
}

QStringList IniFile::ReadSections() const {
    QStringList names;
    for (const Line& line : lines_)
        if (line.kind == Line::Section)
            names.append(line.name);
    return names;
}

QStringList IniFile::ReadSection(const QString& section) const {
    QStringList keys;
    const auto [begin, end] = FindSection(section);
    for (int i = begin; i >= 0 && i < end; ++i)
        if (lines_[i].kind == Line::Entry)
            keys.append(lines_[i].name);
    return keys;
}

QHash<QString, QString> IniFile::ReadSectionValues(const QString& section) const {
    QHash<QString, QString> values;
    const auto [begin, end] = FindSection(section);
    for (int i = begin; i >= 0 && i < end; ++i) {
        // The hash compares names exactly, where FindEntry ignores case, so one spelling has to
        // stand for all.
        const QString key = lines_[i].name.toLower();
        // insert would replace an earlier value; with the check a repeated key gives the same
        // value here as through FindEntry.
        if (lines_[i].kind == Line::Entry && !values.contains(key))
            values.insert(key, lines_[i].value);  // the first one counts
    }
    return values;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    // Set even when the value is the same as before, so the next Flush writes the file again.
    dirty_ = true;
    const int existing = FindEntry(section, key);
    if (existing >= 0) {
        Line& line = lines_[existing];
        // The key keeps the spelling it has in the file, not the caller's. Spaces before the key
        // or around "=" go, as the line is built anew.
        line.text = line.name + u'=' + EncodeIniValue(value);
        line.value = value;
        return;
    }
    Line entry{Line::Entry, key + u'=' + EncodeIniValue(value), key, value};
    auto [begin, end] = FindSection(section);
    if (begin < 0) {
        // One blank line sets the new section off, unless the file is empty or ends with a blank
        // line already.
        if (!lines_.empty() && !lines_.back().text.trimmed().isEmpty())
            lines_.push_back(Line{});
        lines_.push_back(Line{Line::Section, u'[' + section + u']', section, {}});
        lines_.push_back(std::move(entry));
        return;
    }
    // After the section's last entry, so blank lines and comments before the next section stay
    // where they are.
    int at = begin;
    // In a section without entries, at stays at begin and the new entry goes right below the
    // header.
    for (int i = begin; i < end; ++i)
        if (lines_[i].kind == Line::Entry)
            at = i + 1;
    lines_.insert(lines_.begin() + at, std::move(entry));
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
    const int i = FindEntry(section, key);
    if (i < 0)
        return;
    lines_.erase(lines_.begin() + i);
    dirty_ = true;
}

void IniFile::EraseSection(const QString& section) {
    const auto [begin, end] = FindSection(section);
    if (begin < 0)
        return;
    lines_.erase(lines_.begin() + (begin - 1), lines_.begin() + end);
    dirty_ = true;
}

bool IniFile::Flush() {
    // With no changes there is nothing to lose, so this succeeds even for a file made from memory.
    if (!dirty_)
        return true;
    if (path_.isEmpty())
        return false;  // made from memory: nowhere to write
    const QByteArray bytes = Content();
    // The folder of a new settings file may not be there yet.
    if (!MakeFolder(QFileInfo(path_).path()))
        return false;
    if (ReplaceFile(path_, bytes) != 0)
        return false;
    // Cleared only once the file is replaced: after a failure the changes stay pending, and a
    // later Flush or the destructor tries again.
    dirty_ = false;
    return true;
}

QByteArray IniFile::Content() const {
    QByteArray bytes;
    for (const Line& line : lines_) {
        bytes += line.text.toUtf8();
        bytes += '\n';
    }
    return bytes;
}

}  // namespace reelcast

// The INI reader under every settings file, table and skin: what it reads agrees with itself,
// and a write changes its own key alone.
#include <algorithm>

#include "LoaderDriver.h"
#include "core/IniFile.h"

namespace reelcast::fuzz {

namespace {

// A value the file keeps as it is: no line break, nothing trimmed, no quotes taken off.
QString PlainValue(const QByteArray& input) {
    QString value;
    for (const QChar c : QString::fromUtf8(input.left(48)))
        if (c.isLetterOrNumber() || QStringLiteral("/.:_-=[];,").contains(c))
            value += c;
    return value;
}

}  // namespace

void FuzzLoader(const QByteArray& input) {
    const IniFile memory(IniFile::TInMemory{}, input);
    const QStringList sections = memory.ReadSections();
    for (const QString& section : sections) {
        const QHash<QString, QString> values = memory.ReadSectionValues(section);
        const QStringList keys = memory.ReadSection(section);
        // Beyond ASCII, lower case and case folding part ways ("ς" and "σ", "ſ" and "s"): the
        // reader keeps to the keys the program uses.
        const bool ascii = std::all_of(keys.begin(), keys.end(), [](const QString& key) {
            return std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() < 128; });
        });
        for (const QString& key : keys) {
            FUZZ_CHECK(memory.ValueExists(section, key));
            if (ascii)
                FUZZ_CHECK(memory.ReadString(section, key, QStringLiteral("-")) ==
                           values.value(key.toLower()));
            static_cast<void>(memory.ReadInteger(section, key, 7));
            static_cast<void>(memory.ReadBool(section, key, true));
        }
    }

    const QString path = WriteOwnFile(QStringLiteral("file.ini"), input);
    const QString value = PlainValue(input);
    {
        IniFile file(path);
        FUZZ_CHECK(file.ReadSections() == sections);
        file.WriteString(QStringLiteral("Fuzz"), QStringLiteral("Value"), value);
        FUZZ_CHECK(file.ReadString(QStringLiteral("Fuzz"), QStringLiteral("Value"), {}) == value);
        FUZZ_CHECK(file.Flush());
    }
    const IniFile again(path);
    FUZZ_CHECK(again.ReadString(QStringLiteral("Fuzz"), QStringLiteral("Value"), {}) == value);
    for (const QString& section : sections) {
        if (section.compare(QStringLiteral("Fuzz"), Qt::CaseInsensitive) == 0)
            continue;
        FUZZ_CHECK(again.ReadSectionValues(section) == memory.ReadSectionValues(section));
    }
}

}  // namespace reelcast::fuzz

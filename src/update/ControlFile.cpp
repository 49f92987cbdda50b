/*
 * Reads, checks and edits the line-based text that describes a release. Parsing splits the text
 * into lines, classifies them and copies the known entries of one section into a control as
 * written, refusing the text at the first fault. The signed message is then rebuilt from those
 * fields through the same table, so the table's order and spelling are part of the signed format.
 * Parsing does not check the signature itself; a caller does that with VerifyControlSignature.
 */
#include "update/ControlFile.h"

#include <QList>
#include <QStringList>
#include <array>

#include "update/UpdateCrypto.h"

namespace reelcast {

namespace {

const QString kSection = QStringLiteral("Update");
// Starts the signed message; a change here, even to the line break, makes existing signatures
// fail.
const QByteArray kMessageHeader = QByteArrayLiteral("Reelcast update control file 1\n");

// Ties a key's spelling to the member it fills, so that parsing, the required-key check and the
// signed message share one table.
struct FieldRef {
    const char* key;
    QString TUpdateControl::*field;
    bool required;
};

// The signed fields in the order the signature covers them.
const std::array<FieldRef, 8> kFields = {{
    {"Version", &TUpdateControl::Version, true},
    {"Build", &TUpdateControl::Build, true},
    {"WhatsNew", &TUpdateControl::WhatsNew, false},
    {"WhatsNewURL", &TUpdateControl::WhatsNewURL, false},
    {"PackageURL", &TUpdateControl::PackageURL, true},
    {"PackageSize", &TUpdateControl::PackageSize, true},
    {"PackageSHA256", &TUpdateControl::PackageSHA256, true},
    {"DownloadPageURL", &TUpdateControl::DownloadPageURL, false},
}};

enum class LineKind { Blank, Section, Entry, Invalid };

struct Line {
    LineKind kind = LineKind::Blank;
    QString name;
    QString value;
};

// Classifies one line after trimming it: "Build = 12" becomes an Entry named "Build" with value
// "12". The split is at the first '=', so a value may itself contain that sign.
Line ParseLine(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty() || text.startsWith(u';') || text.startsWith(u'#'))
        return {};
    if (text.startsWith(u'[')) {
        if (!text.endsWith(u']'))
            return {LineKind::Invalid, {}, {}};
        return {LineKind::Section, text.mid(1, text.size() - 2).trimmed(), {}};
    }
    const qsizetype eq = text.indexOf(u'=');
    // Index 0 would mean an empty name, and -1 that there is no '=' at all.
    if (eq <= 0)
        return {LineKind::Invalid, {}, {}};
    return {LineKind::Entry, text.left(eq).trimmed(), text.mid(eq + 1).trimmed()};
}

// Accepts LF and CRLF endings. Text that ends in a line break gives a last empty string, which
// parsing takes as a blank line.
QStringList SplitLines(const QByteArray& text) {
    QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

// Accepts ASCII digits alone, so a sign or a space inside fails. Eighteen digits stay below the
// qint64 maximum of about 9.2e18, so the conversion cannot overflow. Zero is refused.
bool IsPositiveNumber(const QString& text, qint64 limit) {
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    const qint64 value = text.toLongLong();
    return value > 0 && value <= limit;
}

bool IsHexDigest(const QString& text) {
    if (text.size() != 64)
        return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

}  // namespace

// Decodes in one pass from left to right, so an escaped backslash is used up before the character
// after it is looked at: two backslashes and an "n" give a backslash and an "n", not a line break.
// Other escapes and a lone backslash at the end stay as written.
QString TUpdateControl::WhatsNewText() const {
    QString out;
    out.reserve(WhatsNew.size());
    for (qsizetype i = 0; i < WhatsNew.size(); ++i) {
        const QChar c = WhatsNew[i];
        if (c == u'\\' && i + 1 < WhatsNew.size()) {
            const QChar next = WhatsNew[i + 1];
            if (next == u'n') {
                out += u'\n';
                ++i;
                continue;
            }
            if (next == u'\\') {
                out += u'\\';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Gives 0 for text that is not a number; after a successful parse the value lies between 1 and
// kMaxPackageSize.
qint64 TUpdateControl::PackageBytes() const {
    return PackageSize.toLongLong();
}

QByteArray TUpdateControl::PackageDigest() const {
    return PackageSHA256.toLatin1().toLower();
}

TControlFileParse ParseControlFile(const QByteArray& text) {
    if (text.size() > kMaxControlFileSize)
        return {std::nullopt, QStringLiteral("The update information is too large.")};
    TUpdateControl control;
    // Lower-case names of the keys met so far, used both to refuse repeats and to find missing
    // keys afterwards. A key with an empty value counts as met.
    QList<QString> seen;
    bool inSection = false;
    bool sectionFound = false;
    int lineNumber = 0;
    for (const QString& raw : SplitLines(text)) {
        ++lineNumber;
        const Line line = ParseLine(raw);
        // Tested before the section is considered, so a malformed line refuses the text even when
        // it stands in another section.
        if (line.kind == LineKind::Invalid)
            return {std::nullopt,
                    QStringLiteral("The update information is damaged (line %1).").arg(lineNumber)};
        if (line.kind == LineKind::Section) {
            inSection = line.name.compare(kSection, Qt::CaseInsensitive) == 0;
            if (inSection && sectionFound)
                return {std::nullopt,
                        QStringLiteral("The update information names its section twice.")};
            sectionFound = sectionFound || inSection;
            continue;
        }
        if (line.kind != LineKind::Entry || !inSection)
            continue;
        const QString key = line.name.toLower();
        if (key == QLatin1String("signature")) {
            if (seen.contains(key))
                return {std::nullopt, QStringLiteral("The update information gives the key "
                                                     "\"Signature\" twice.")};
            seen.append(key);
            auto decoded = QByteArray::fromBase64Encoding(line.value.toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded || decoded.decoded.size() != kEd25519SignatureSize)
                return {std::nullopt, QStringLiteral("The update information's signature is "
                                                     "not readable.")};
            control.Signature = decoded.decoded;
            continue;
        }
        // A key that matches no row leaves no trace in the control, and so is not part of the
        // signed message either.
        for (const FieldRef& f : kFields) {
            if (key != QLatin1String(f.key).toString().toLower())
                continue;
            if (seen.contains(key))
                return {std::nullopt,
                        QStringLiteral("The update information gives the key \"%1\" twice.")
                            .arg(QLatin1String(f.key))};
            seen.append(key);
            control.*(f.field) = line.value;
        }
    }
    for (const FieldRef& f : kFields)
        if (f.required && !seen.contains(QLatin1String(f.key).toString().toLower()))
            return {std::nullopt, QStringLiteral("The update information lacks the key \"%1\".")
                                      .arg(QLatin1String(f.key))};
    if (!seen.contains(QStringLiteral("signature")))
        return {std::nullopt, QStringLiteral("The update information is not signed.")};
    // Comes after the presence checks, so that an absent size is reported as a missing key and not
    // as an invalid number.
    if (!IsPositiveNumber(control.PackageSize, kMaxPackageSize))
        return {std::nullopt, QStringLiteral("The update information gives no valid package "
                                             "size.")};
    if (!IsHexDigest(control.PackageSHA256))
        return {std::nullopt, QStringLiteral("The update information gives no valid package "
                                             "checksum.")};
    return {control, {}};
}

// An absent optional field still adds its line with an empty value, so leaving out a key and
// giving it no value produce the same message. Parsed values hold no line feed, which keeps each
// field on one line.
QByteArray SignedMessage(const TUpdateControl& control) {
    QByteArray message = kMessageHeader;
    for (const FieldRef& f : kFields)
        message += QByteArray(f.key) + '=' + (control.*(f.field)).toUtf8() + '\n';
    return message;
}

bool VerifyControlSignature(const TUpdateControl& control, const QByteArray& publicKey) {
    return VerifyEd25519(publicKey, SignedMessage(control), control.Signature);
}

// Works on whole lines, so comments, order and other sections are kept, while CRLF endings become
// LF.
QByteArray SetControlFileValue(const QByteArray& text, const QString& key, const QString& value) {
    QStringList lines = SplitLines(text);
    // Drops the empty piece behind the final line break; the return statements add that break
    // again.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const QString entry = key + u'=' + value;
    int sectionEnd = -1;  // index after the last line of the section
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        const Line line = ParseLine(lines[i]);
        if (line.kind == LineKind::Section) {
            inSection = line.name.compare(kSection, Qt::CaseInsensitive) == 0;
            // The header alone already gives a place to insert, and later entries move it down.
            // With the header at index 0, entries at 1 and 2 and a blank line at 3, the new entry
            // goes in at 3, above the blank line.
            if (inSection)
                sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (line.kind == LineKind::Entry && line.name.compare(key, Qt::CaseInsensitive) == 0) {
            lines[i] = entry;
            return lines.join(u'\n').toUtf8() + '\n';
        }
        if (line.kind == LineKind::Entry)
            sectionEnd = i + 1;
    }
    if (sectionEnd < 0) {
        lines.append(u'[' + kSection + u']');
        lines.append(entry);
    } else {
        lines.insert(sectionEnd, entry);
    }
    return lines.join(u'\n').toUtf8() + '\n';
}

}  // namespace reelcast

/*
 * Turns a value into the text that follows "=" and back again. Encoding puts quotes around
 * whatever decoding would otherwise trim or unquote and whatever would break the line, and
 * decoding undoes escapes only inside such quotes, so the two have to change together.
 */
#include "core/IniValue.h"

namespace reelcast {

namespace {

bool Quoted(const QString& text) {
    // The size matters for a lone quote character, which is both front and back but encloses
    // nothing.
    return text.size() >= 2 && text.front() == u'"' && text.back() == u'"';
}

// Whether the plain text reads back as exactly this value.
bool ReadsBackPlainly(const QString& value) {
    return !value.contains(u'\n') && !value.contains(u'\r') &&
           value.trimmed().size() == value.size() && !Quoted(value);
}

}  // namespace

QString EncodeIniValue(const QString& value) {
    if (ReadsBackPlainly(value))
        return value;
    QString text;
    text.reserve(value.size() + 8);
    text += u'"';
    for (const QChar c : value) {
        if (c == u'\\')
            text += QStringLiteral("\\\\");
        else if (c == u'\n')
            text += QStringLiteral("\\n");
        else if (c == u'\r')
            text += QStringLiteral("\\r");
        else
            text += c;
    }
    text += u'"';
    return text;
}

QString DecodeIniValue(const QString& text) {
    const QString trimmed = text.trimmed();
    if (!Quoted(trimmed))
        return trimmed;
    const QString inner = trimmed.mid(1, trimmed.size() - 2);
    QString value;
    value.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        // The null character after the end matches no escape, so a single backslash in last place
        // is kept.
        const QChar next = i + 1 < inner.size() ? inner[i + 1] : QChar();
        if (c == u'\\' && (next == u'\\' || next == u'n' || next == u'r')) {
            value += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : QChar(u'\\');
            // Both characters are used up: of "\\n" the two backslashes give one, and the n that
            // follows is a plain letter, not a line feed.
            ++i;
        } else {
            value += c;
        }
    }
    return value;
}

}  // namespace reelcast

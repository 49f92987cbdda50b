/*
 * Turns version texts into triples of 32-bit numbers and compares them part by part, so 1.10.0
 * counts as newer than 1.9.9, which a plain text comparison would get wrong.
 */
#include "update/Version.h"

#include <QStringList>
#include <limits>

namespace reelcast {

namespace {

std::optional<std::int32_t> ParseWholeNumber(const QString& text) {
    qsizetype i = 0;
    // One leading sign is let through, so "-1" parses; an empty text or a bare sign is refused
    // next.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    if (i == text.size())
        return std::nullopt;
    // toLongLong would also accept surrounding spaces, so without this check "1. 2.3" would parse.
    for (qsizetype j = i; j < text.size(); ++j)
        if (text[j] < u'0' || text[j] > u'9')
            return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    // Compared while still 64 bits wide: 2147483648 is refused here instead of wrapping in the
    // cast.
    if (!ok || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<TVersionTriple> ParseVersion(const QString& text) {
    const QStringList parts = text.split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto major = ParseWholeNumber(parts[0]);
    const auto minor = ParseWholeNumber(parts[1]);
    const auto patch = ParseWholeNumber(parts[2]);
    if (!major || !minor || !patch)
        return std::nullopt;
    return TVersionTriple{*major, *minor, *patch};
}

bool IsNewerVersion(const QString& running, const QString& published) {
    const auto current = ParseVersion(running);
    const auto offered = ParseVersion(published);
    return current && offered && *offered > *current;
}

}  // namespace reelcast

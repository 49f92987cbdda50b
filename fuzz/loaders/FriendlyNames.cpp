// The friendly-name table, from a file and from memory alike.
#include "LoaderDriver.h"
#include "core/IniFile.h"
#include "profiles/FriendlyNameMap.h"
#include "profiles/Profile.h"

namespace reelcast::fuzz {

// Both tables are built from the same bytes, so any difference between them comes from the way
// they were read.
void FuzzLoader(const QByteArray& input) {
    TFriendlyNameMap fromFile;
    fromFile.LoadFromFile(WriteOwnFile(QStringLiteral("names.ini"), input));
    TFriendlyNameMap fromMemory;
    const IniFile ini(IniFile::TInMemory{}, input);
    fromMemory.LoadFromIni(ini);
    FUZZ_CHECK(fromFile.Count() == fromMemory.Count());
    // Keys come from the parser's own listing; if it is empty, only the counts are compared.
    for (const QString& key : ini.ReadSection(QStringLiteral("NAME_MAP"))) {
        FUZZ_CHECK(fromFile.GetCaption(key) == fromMemory.GetCaption(key));
        FUZZ_CHECK(fromFile.GetDescription(key) == fromMemory.GetDescription(key));
        // The lookups by profile type have nothing to be compared with; they run only so that a
        // crash shows.
        static_cast<void>(fromMemory.GetCaption(key, TProfileType::WMV));
        static_cast<void>(fromMemory.GetDescription(key, TProfileType::Real));
    }
}

}  // namespace reelcast::fuzz

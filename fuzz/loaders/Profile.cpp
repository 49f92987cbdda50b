// Profiles come as files from anyone: whatever loads must keep the profile's own rules, and
// whatever is refused must change nothing.
#include <cmath>

#include "LoaderDriver.h"
#include "profiles/Profile.h"
#include "profiles/ProfileRules.h"

namespace reelcast::fuzz {

void FuzzLoader(const QByteArray& input) {
    TProfile p;
    if (!p.LoadFromFile(WriteOwnFile(QStringLiteral("profile.xml"), input)))
        return;
    FUZZ_CHECK(!p.Name.isEmpty() && !p.Format.isEmpty() && !p.Ext.isEmpty());
    for (int i = 0; i < p.ItemCount(); ++i)
        FUZZ_CHECK(!p.Item(i)->Name.isEmpty());
    std::int32_t w = 0, h = 0;
    if (p.GetFrameSize(w, h))
        FUZZ_CHECK(w >= 0 && h >= 0);
    for (const char* key : {"b", "ab", "r", "ar", "ac", "threads", "g", "qscale"}) {
        FUZZ_CHECK(std::isfinite(ProfileNumber(p, key)));
        static_cast<void>(ProfileInteger(p, key));  // any value is one; it must not crash
        static_cast<void>(ProfileBitrate(p, key));
    }

    // What may be used writes only its own output, named with a plain extension.
    const std::unique_ptr<TProfile> copy = p.Clone();
    FUZZ_CHECK(copy->ItemCount() == p.ItemCount() && copy->Name == p.Name);
    if (CheckProfile(p).isEmpty()) {
        FUZZ_CHECK(IsSupportedFormat(p.Format));
        FUZZ_CHECK(!p.Ext.contains(u'/') && !p.Ext.contains(u'.'));
        FUZZ_CHECK(ProfileBitrate(p, "b") >= 0 && ProfileBitrate(p, "ab") >= 0);
    }
    // Values typed into the grid or given with --set: refused ones change nothing.
    for (int i = 0; i < copy->ItemCount(); ++i) {
        TProfileItem& item = *copy->Item(i);
        for (const char* value : {"nan", "1e300", "-2147483649", "lots", "0", "auto", "100000"}) {
            const QString before = item.Value;
            if (!SetProfileValue(*copy, item.Name, QString::fromLatin1(value)).isEmpty())
                FUZZ_CHECK(item.Value == before);
        }
    }
}

}  // namespace reelcast::fuzz

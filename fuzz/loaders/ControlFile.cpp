// Update control files come from a server: an accepted one holds what the updater relies on,
// and the signing tool's edit of one key leaves the others as they were.
#include "update/ControlFile.h"
#include "LoaderDriver.h"
#include "update/Version.h"

namespace reelcast::fuzz {

namespace {

bool IsLowerHex(const QByteArray& text) {
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

}  // namespace

void FuzzLoader(const QByteArray& input) {
    const TControlFileParse parse = ParseControlFile(input);
    FUZZ_CHECK(parse.Control.has_value() == parse.Error.isEmpty());
    if (!parse.Control)
        return;
    const TUpdateControl& c = *parse.Control;
    FUZZ_CHECK(c.PackageBytes() > 0 && c.PackageBytes() <= kMaxPackageSize);
    FUZZ_CHECK(c.PackageDigest().size() == 64 && IsLowerHex(c.PackageDigest()));
    FUZZ_CHECK(c.Signature.size() == 64);
    FUZZ_CHECK(!c.PackageURL.isEmpty() && !c.Version.isEmpty());
    static_cast<void>(c.WhatsNewText());
    static_cast<void>(IsNewerVersion(QStringLiteral("3.5.0"), c.Version));
    FUZZ_CHECK(SignedMessage(c).endsWith('\n'));
    // No key signs what a random signature claims.
    FUZZ_CHECK(!VerifyControlSignature(c, QByteArray(32, '\x5a')));

    const TControlFileParse edited =
        ParseControlFile(SetControlFileValue(input, QStringLiteral("Version"), "9.8.7"));
    FUZZ_CHECK(edited.Control.has_value());
    FUZZ_CHECK(edited.Control->Version == QStringLiteral("9.8.7"));
    FUZZ_CHECK(ParseVersion(edited.Control->Version).has_value());
    FUZZ_CHECK(edited.Control->PackageURL == c.PackageURL &&
               edited.Control->PackageSHA256 == c.PackageSHA256 &&
               edited.Control->Signature == c.Signature && edited.Control->Build == c.Build);
}

}  // namespace reelcast::fuzz

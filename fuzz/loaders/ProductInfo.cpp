// The product information, scrambled as shipped: an existing file always loads, and keys it
// lacks keep their values.
#include <stdexcept>

#include "LoaderDriver.h"
#include "core/ProductInfo.h"
#include "core/ScrambleKey.h"

namespace reelcast::fuzz {

void FuzzLoader(const QByteArray& input) {
    // XOR with the same key undoes itself, so the loader sees the fuzzer's bytes as its plain
    // text.
    QByteArray scrambled = input;
    for (char& b : scrambled)
        b = static_cast<char>(static_cast<unsigned char>(b) ^ kScrambleKey);
    const QString path = WriteOwnFile(QStringLiteral("RCVersion.xpf"), scrambled);
    TProductInfo info;
    const TProductInfo defaults;
    bool loaded = false;
    try {
        loaded = info.LoadProductInfo(path, true);
    } catch (const std::runtime_error&) {
        // A string literal is never null, so its negation always fails and its words become the
        // reported rule.
        FUZZ_CHECK(!"a regular file of ours could not be read");
    }
    FUZZ_CHECK(loaded);
    // The name is looked for anywhere in the input, even inside a value: such a match only skips
    // the check, so it cannot raise a false finding.
    if (!input.toLower().contains("applicationname"))
        FUZZ_CHECK(info.ApplicationName == defaults.ApplicationName);
    if (!input.toLower().contains("updatepublickey"))
        FUZZ_CHECK(info.UpdatePublicKey == defaults.UpdatePublicKey);
    const std::optional<QByteArray> plain = ReadDataFile(path, true);
    FUZZ_CHECK(plain && *plain == input);
}

}  // namespace reelcast::fuzz

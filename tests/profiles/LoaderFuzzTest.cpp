// Feeds the data-file loaders thousands of mutated copies of real files. Nothing may crash, hang
// or report success for a file that breaks the loader's own rules; run under the sanitizers too.
#include <gtest/gtest.h>
#include <QDir>
#include <random>

#include "backends/DecoderModeMap.h"
#include "core/IniFile.h"
#include "profiles/FriendlyNameMap.h"
#include "profiles/Profile.h"
#include "profiles/ProfileDeploy.h"
#include "profiles/ProfileRules.h"
#include "support/TempDir.h"

using namespace reelcast;

namespace {

// Rounds per Fuzz call. The seeds are taken in turn, so with 5 corpus files each one is mutated
// 300 times.
constexpr int kRounds = 1500;

// Reads the corpus files whose names match the wildcard. An empty match is reported as a failure,
// because a fuzz test without seeds would run no rounds and pass.
QList<QByteArray> Seeds(const QString& pattern) {
    QList<QByteArray> seeds;
    const QDir corpus(REELCAST_FUZZ_CORPUS);
    for (const QString& name : corpus.entryList({pattern}))
        seeds << test::TempDir::Read(corpus.filePath(name));
    EXPECT_FALSE(seeds.isEmpty()) << pattern.toStdString();
    return seeds;
}

// Takes the bytes by value, so the caller's seed stays intact. Applies 1 to 8 edits, each to the
// result of the one before, which lets damage pile up in a single input.
QByteArray Mutate(QByteArray bytes, std::mt19937& rng) {
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < edits; ++i) {
        const qsizetype size = bytes.size();
        // An earlier truncation or deletion may have emptied the array; position 0 then avoids a
        // modulo by zero.
        const qsizetype at = size ? static_cast<qsizetype>(rng() % size) : 0;
        // Characters that matter to XML, comma lists and INI files. The set holds a zero byte, so
        // its length has to come from sizeof, less 1 for the terminator.
        static const char kTokens[] = "<>/=\"',;[]\n\r\x00\xff yes9-";
        switch (rng() % 6) {
            case 0:  // flip bits
                if (size)
                    bytes[at] = static_cast<char>(bytes[at] ^ (1 << (rng() % 8)));
                break;
            case 1:  // insert a token character
                bytes.insert(at, kTokens[rng() % (sizeof(kTokens) - 1)]);
                break;
            case 2:  // delete a run
                bytes.remove(at, static_cast<qsizetype>(rng() % 16));
                break;
            case 3:  // truncate
                bytes.truncate(at);
                break;
            case 4:  // duplicate a run
                // The start may equal size, which copies an empty run; the + 1 also keeps the
                // divisor above zero for an empty array.
                bytes.insert(at, bytes.mid(static_cast<qsizetype>(rng() % (size + 1)), 64));
                break;
            default:  // overwrite with a huge number
                // Twenty nines are about 1e20, beyond even an unsigned 64-bit integer. They are
                // inserted, so the bytes after them move up.
                bytes.insert(at, "99999999999999999999");
                break;
        }
    }
    return bytes;
}

// Runs check on the path and the bytes of each mutated input. The generator starts from a fixed
// seed, so the same corpus gives the same inputs on each run and a reported round can be
// reproduced.
template <typename Check>
void Fuzz(const QString& pattern, unsigned seed, Check check) {
    test::TempDir dir;
    const QList<QByteArray> seeds = Seeds(pattern);
    std::mt19937 rng(seed);
    // Seeds only records a failure when nothing matches, so the loop must itself keep an empty
    // list away from the modulo below.
    for (int round = 0; round < kRounds && !seeds.isEmpty(); ++round) {
        const QByteArray input = Mutate(seeds[round % seeds.size()], rng);
        check(dir.Write("input", input), input);
        // Stops at the first bad input; the round number then points to the one that caused it.
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "round " << round << " of " << pattern.toStdString();
            return;
        }
    }
}

}  // namespace

TEST(LoaderFuzzTest, Profile) {
    Fuzz("profile*", 1, [](const QString& path, const QByteArray&) {
        TProfile p;
        if (p.LoadFromFile(path)) {
            EXPECT_FALSE(p.Name.isEmpty() || p.Format.isEmpty() || p.Ext.isEmpty());
            for (int i = 0; i < p.ItemCount(); ++i)
                EXPECT_FALSE(p.Item(i)->Name.isEmpty());
            // Left uninitialized on purpose of the check: GetFrameSize has to store both values
            // even when it answers false.
            std::int32_t w, h;
            p.GetFrameSize(w, h);
            EXPECT_TRUE(w >= 0 && h >= 0 && w % 4 == 0 && h % 4 == 0);
            // What may be used writes only its own output, named with a plain extension.
            if (CheckProfile(p).isEmpty()) {
                EXPECT_TRUE(IsSupportedFormat(p.Format)) << p.Format.toStdString();
                EXPECT_FALSE(p.Ext.contains(u'/') || p.Ext.contains(u'.')) << p.Ext.toStdString();
            }
            // Values typed into the grid or given with --set: refused ones change nothing.
            for (int i = 0; i < p.ItemCount(); ++i) {
                TProfileItem& item = *p.Item(i);
                for (const char* value : {"nan", "1e300", "-2147483649", "lots", "0", "auto"}) {
                    const QString before = item.Value;
                    if (!SetProfileValue(p, item.Name, value).isEmpty()) {
                        EXPECT_EQ(item.Value, before);
                    }
                }
            }
        }
    });
}

TEST(LoaderFuzzTest, Catalogue) {
    Fuzz("catalogue*", 2, [](const QString&, const QByteArray& input) {
        TProfileDeploy deploy;
        if (!deploy.LoadFromBytes(input)) {
            // A failed load must leave the object as constructed: no categories, and the default
            // button width of 180.
            EXPECT_TRUE(deploy.Categories.empty());
            EXPECT_EQ(deploy.CategoryButtonWidth, 180);
        }
    });
}

TEST(LoaderFuzzTest, DecoderModeMap) {
    Fuzz("decodermode*", 3, [](const QString& path, const QByteArray&) {
        TDecoderModeMap map;
        // Damaged content is no load failure for this map, so Load has to answer true for each
        // mutation.
        EXPECT_TRUE(map.Load(path));
        TDecoderModeMapItem item;
        // GetItem answers false past the last entry, which ends the loop.
        for (int i = 0; map.GetItem(i, item); ++i)
            map.GetMode(item.Ext);
    });
}

TEST(LoaderFuzzTest, FriendlyNamesAndIniFiles) {
    Fuzz("names*", 4, [](const QString& path, const QByteArray&) {
        TFriendlyNameMap map;
        // The result is ignored, since either answer is acceptable; the calls only have to return.
        map.LoadFromFile(path);
        const IniFile ini(path);
        for (const QString& section : ini.ReadSections())
            for (const QString& key : ini.ReadSection(section)) {
                ini.ReadInteger(section, key, 0);
                map.GetCaption(key);
            }
    });
}

// The decoding-mode table: loads from any file, and what it saves loads back as it was.
#include <QRegularExpression>

#include "LoaderDriver.h"
#include "backends/DecoderModeMap.h"

namespace reelcast::fuzz {

void FuzzLoader(const QByteArray& input) {
    TDecoderModeMap map;
    FUZZ_CHECK(map.Load(WriteOwnFile(QStringLiteral("DecoderMode.cfg"), input)));
    TDecoderModeMapItem item;
    for (int i = 0; map.GetItem(i, item); ++i)
        FUZZ_CHECK(map.GetMode(item.Ext) == item.Mode);
    FUZZ_CHECK(!map.GetItem(map.Count(), item));

    // Only tables of extensions as the program writes them (".avi") come back key for key:
    // saving writes them in lower case, and a key that reads as another section's name or a
    // line of another kind cannot be a section of its own.
    static const QRegularExpression extension(QStringLiteral("^\\.[a-z0-9]{1,16}$"));
    bool plainKeys = true;
    for (int i = 0; map.GetItem(i, item); ++i)
        plainKeys = plainKeys && extension.match(item.Ext).hasMatch();
    const QString saved = OwnFolder() + QStringLiteral("Saved.cfg");
    FUZZ_CHECK(map.Save(saved) == 0);
    TDecoderModeMap again;
    FUZZ_CHECK(again.Load(saved));
    FUZZ_CHECK(again.GetDefaultMode() == map.GetDefaultMode());
    if (!plainKeys)
        return;
    FUZZ_CHECK(again.Count() == map.Count());
    for (int i = 0; map.GetItem(i, item); ++i)
        FUZZ_CHECK(again.GetMode(item.Ext) == item.Mode);
}

}  // namespace reelcast::fuzz

// The decoding-mode table: loads from any file, and what it saves loads back as it was.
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

    // Saved extensions are written in lower case: only a table whose keys already are comes
    // back key for key.
    bool lowerKeys = true;
    for (int i = 0; map.GetItem(i, item); ++i)
        lowerKeys = lowerKeys && item.Ext == item.Ext.toLower() && !item.Ext.contains(u'=') &&
                    item.Ext.trimmed() == item.Ext && !item.Ext.startsWith(u'[') &&
                    !item.Ext.startsWith(u';') && !item.Note.contains(u'\n');
    const QString saved = OwnFolder() + QStringLiteral("Saved.cfg");
    FUZZ_CHECK(map.Save(saved));
    TDecoderModeMap again;
    FUZZ_CHECK(again.Load(saved));
    FUZZ_CHECK(again.GetDefaultMode() == map.GetDefaultMode());
    if (!lowerKeys)
        return;
    FUZZ_CHECK(again.Count() == map.Count());
    for (int i = 0; map.GetItem(i, item); ++i)
        FUZZ_CHECK(again.GetMode(item.Ext) == item.Mode);
}

}  // namespace reelcast::fuzz

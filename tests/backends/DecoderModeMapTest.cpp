/*
 * Pins down how TDecoderModeMap maps file extensions to decoder modes: reading a table, falling
 * back to the default mode, saving, and layering a user's table over the shipped one. Most tests
 * write small INI texts into a temporary folder, load them and compare items, modes and the notes
 * left about unusable values. The last ones close the circle: the text of a user's changes, read
 * over the shipped table, must give the edited table again. One test reads the real
 * DecoderMode.cfg from the program folder.
 */
#include <gtest/gtest.h>

#include "backends/DecoderModeMap.h"
#include "core/IniFile.h"
#include "support/TempDir.h"

using namespace reelcast;

// The file lists its keys unsorted, and one in upper case: ".MKV" must come first because "M"
// sorts before "a" in byte order.
TEST(DecoderModeMapTest, LoadsItemsInKeyOrder) {
    test::TempDir dir;
    TDecoderModeMap map;
    ASSERT_TRUE(map.Load(dir.Write("DecoderMode.cfg",
                                   "[Default]\nDefaultDecoderMode=1\n"
                                   "[Ext]\n.wmv=\n.avi=\n.MKV=\n.rm=\n"
                                   "[.avi]\nNote=plain AVI\nDecoderMode=2\n"
                                   "[.wmv]\nDecoderMode=9\n"
                                   "[.MKV]\nDecoderMode=3\n")));
    ASSERT_EQ(map.Count(), 4);
    TDecoderModeMapItem item;
    QStringList order;
    // GetItem returns false past the last index, which ends the loop; the tests below walk a map
    // in the same way.
    for (int i = 0; map.GetItem(i, item); ++i)
        order << item.Ext;
    EXPECT_EQ(order, (QStringList{".MKV", ".avi", ".rm", ".wmv"}));  // byte order
    EXPECT_FALSE(map.GetItem(4, item));
    EXPECT_FALSE(map.GetItem(-1, item));

    EXPECT_EQ(map.GetDefaultMode(), 1);
    EXPECT_EQ(map.GetMode(".avi"), 2);
    // A listed extension that sets no mode gets 0, not the default of 1; only an unlisted one, or
    // one with an unusable mode, gets the default.
    EXPECT_EQ(map.GetMode(".rm"), 0);   // listed without a section of its own
    EXPECT_EQ(map.GetMode(".wmv"), 1);  // names no mode: the default's, with a note
    EXPECT_EQ(map.GetMode(".mkv"), 1);  // upper-case key never matches a lower-cased lookup
    EXPECT_EQ(map.GetMode(".mp4"), 1);  // not listed: the default
    ASSERT_TRUE(map.GetItem(1, item));
    EXPECT_EQ(item.Note, "plain AVI");
    // Only the 9 of .wmv is worth a note; the missing section of .rm is not.
    ASSERT_EQ(map.Notes().size(), 1);
    EXPECT_TRUE(map.Notes()[0].contains("[.wmv]")) << map.Notes()[0].toStdString();
}

// A mode that names none would make every file of its kind unreadable: the default's is used,
// and the note says so.
TEST(DecoderModeMapTest, ModesThatNameNoneFallBackWithANote) {
    // Modes up to 3 are accepted; -1, 4, 300 and "x" are not. An unusable default becomes 0 and an
    // unusable item takes the default, with one note for each. In the third case 300 turns the
    // default into 0, "x" then takes that 0, and two notes result. In the last case the mode is
    // missing rather than wrong, so it is 0 without a note although the default is 1.
    const struct {
        const char* text;
        int defaultMode;
        int aviMode;
        int notes;
    } cases[] = {
        {"[Default]\nDefaultDecoderMode=2\n[Ext]\n.avi=\n[.avi]\nDecoderMode=3\n", 2, 3, 0},
        {"[Default]\nDefaultDecoderMode=-1\n[Ext]\n.avi=\n[.avi]\nDecoderMode=1\n", 0, 1, 1},
        {"[Default]\nDefaultDecoderMode=300\n[Ext]\n.avi=\n[.avi]\nDecoderMode=x\n", 0, 0, 2},
        {"[Default]\nDefaultDecoderMode=3\n[Ext]\n.avi=\n[.avi]\nDecoderMode=4\n", 3, 3, 1},
        {"[Default]\nDefaultDecoderMode=1\n[Ext]\n.avi=\n[.avi]\nNote=none\n", 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        test::TempDir dir;
        TDecoderModeMap map;
        ASSERT_TRUE(map.Load(dir.Write("DecoderMode.cfg", c.text)));
        EXPECT_EQ(map.GetDefaultMode(), c.defaultMode);
        EXPECT_EQ(map.GetMode(".avi"), c.aviMode);
        EXPECT_EQ(map.Notes().size(), c.notes);
    }
}

TEST(DecoderModeMapTest, MissingFileEmptiesTheMapAndKeepsTheDefault) {
    test::TempDir dir;
    TDecoderModeMap map;
    // A default and an item that differ show which of them survives: after the failed load .avi
    // gives the default's 2, no longer its own 1.
    map.SetDefaultMode(2);
    map.SetItem({".avi", "", 1});
    EXPECT_FALSE(map.Load(dir.File("missing.cfg")));
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.GetMode(".avi"), 2);
}

TEST(DecoderModeMapTest, SaveAndLoadRoundTripWithLowerCasedKeys) {
    test::TempDir dir;
    // The file starts with foreign content, so that a save which merged into it instead of
    // replacing it would be noticed.
    const QString path = dir.Write("DecoderMode.cfg", "[Stale]\nKey=1\n");
    TDecoderModeMap map;
    map.SetDefaultMode(3);
    // The fields are the extension, the note and the mode, in that order.
    map.SetItem({".mp4", "mp4 note", 1});
    map.SetItem({".avi", "first", 0});
    // Setting a key again replaces the whole item, so three items remain after .ts is removed:
    // .avi, .flv and .mp4.
    map.SetItem({".avi", "replaced", 2});
    map.SetItem({".flv", "", 3});
    map.SetItem({".ts", "gone", 3});
    EXPECT_TRUE(map.Remove(".ts"));
    // The second removal finds nothing and says so.
    EXPECT_FALSE(map.Remove(".ts"));
    ASSERT_EQ(map.Save(path), 0);
    EXPECT_FALSE(IniFile(path).ValueExists("Stale", "Key"));  // the file was replaced

    // A separate map, so that nothing still in memory can stand in for what the file lacks.
    TDecoderModeMap reread;
    ASSERT_TRUE(reread.Load(path));
    EXPECT_EQ(reread.GetDefaultMode(), 3);
    ASSERT_EQ(reread.Count(), 3);
    TDecoderModeMapItem a, b;
    // Both maps keep their items in key order, so equal tables agree index by index.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(map.GetItem(i, a));
        ASSERT_TRUE(reread.GetItem(i, b));
        EXPECT_EQ(a.Ext, b.Ext);
        EXPECT_EQ(a.Note, b.Note);
        EXPECT_EQ(a.Mode, b.Mode);
    }
    EXPECT_EQ(reread.GetMode(".avi"), 2);
}

TEST(DecoderModeMapTest, SavingAnUpperCaseKeyMakesItMatchAfterReload) {
    test::TempDir dir;
    TDecoderModeMap map;
    map.SetItem({".AVI", "", 2});
    // The lookup misses ".AVI" and gives the default of a new map, 0. Saving writes the key in
    // lower case, so the same lookup finds mode 2 after the reload.
    EXPECT_EQ(map.GetMode(".avi"), 0);
    ASSERT_EQ(map.Save(dir.File("m.cfg")), 0);
    ASSERT_TRUE(map.Load(dir.File("m.cfg")));
    EXPECT_EQ(map.GetMode(".avi"), 2);
}

TEST(DecoderModeMapTest, ShippedTableCoversTheCommonVideoTypes) {
    TDecoderModeMap map;
    ASSERT_TRUE(map.Load(REELCAST_PROGRAM_DIR "/DecoderMode.cfg"));
    TDecoderModeMapItem item;
    for (int i = 0; map.GetItem(i, item); ++i) {
        // Lookups compare case-sensitively, so a shipped key with a capital letter would never
        // match a lower-cased extension.
        EXPECT_EQ(item.Ext, item.Ext.toLower());
        EXPECT_TRUE(item.Ext.startsWith('.'));
        EXPECT_LE(item.Mode, 3) << item.Ext.toStdString();
        EXPECT_FALSE(item.Note.isEmpty()) << item.Ext.toStdString();
    }
    for (const char* ext :
         {".avi", ".mp4", ".mkv", ".wmv", ".mpg", ".flv", ".mov", ".rm", ".3gp"}) {
        // Remove serves as the test for presence: GetMode cannot tell an unlisted extension from
        // one that has the default's mode. Only the map in memory changes, since it is not saved.
        EXPECT_TRUE(map.Remove(ext)) << ext;
    }
}

namespace {

// No item uses the default mode 1, so a fallback to the default cannot be mistaken for an item's
// own mode.
const QByteArray kShipped =
    "[Default]\nDefaultDecoderMode=1\n"
    "[Ext]\n.avi=\n.mkv=\n.wmv=\n"
    "[.avi]\nNote=AVI\nDecoderMode=0\n"
    "[.mkv]\nNote=Matroska\nDecoderMode=2\n"
    "[.wmv]\nNote=Windows Media\nDecoderMode=3\n";

// The default mode and every item as "default|.ext=mode:note,...", in key order.
QString Described(const TDecoderModeMap& map) {
    // One string holds the default, the order, the modes and the notes, so a single comparison
    // covers the table and a failure prints all of it.
    QStringList items;
    TDecoderModeMapItem item;
    for (int i = 0; map.GetItem(i, item); ++i)
        items << QStringLiteral("%1=%2:%3").arg(item.Ext).arg(item.Mode).arg(item.Note);
    return QString::number(map.GetDefaultMode()) + u'|' + items.join(u',');
}

}  // namespace

// The user's copy is read over the shipped table: its default and items win, and what it lists
// as removed is gone, whatever case it is written in; either file alone is a table too.
TEST(DecoderModeMapTest, TheUsersCopyIsReadOverTheShippedTable) {
    // A user's item replaces the shipped one whole: .avi, removed and listed again without a note,
    // becomes "2:" and does not keep "AVI". Removal ignores case, so ".WMV" drops .wmv. Where the
    // copy sets no default, the shipped 1 holds, and the unusable "x" of .avi falls back to it
    // with one note. With neither file the load reports false and the table is empty, but the
    // default set beforehand stays.
    const struct {
        const char* name;
        const char* shipped;  // null: no such file
        const char* user;
        bool loaded;
        const char* expected;
        int notes;
    } cases[] = {
        {"shipped only", kShipped.constData(), nullptr, true,
         "1|.avi=0:AVI,.mkv=2:Matroska,.wmv=3:Windows Media", 0},
        {"user only", nullptr, "[Default]\nDefaultDecoderMode=2\n[Ext]\n.flv=\n[.flv]\nNote=F\n",
         true, "2|.flv=0:F", 0},
        {"user only, no default: the one before stays", nullptr, "[Ext]\n.flv=\n", true,
         "3|.flv=0:", 0},
        {"both", kShipped.constData(),
         "[Default]\nDefaultDecoderMode=2\n[Removed]\n.WMV=\n"
         "[Ext]\n.mkv=\n.flv=\n[.mkv]\nNote=Mine\nDecoderMode=1\n[.flv]\nDecoderMode=3\n",
         true, "2|.avi=0:AVI,.flv=3:,.mkv=1:Mine", 0},
        {"both, the copy sets no default", kShipped.constData(),
         "[Ext]\n.avi=\n[.avi]\nNote=Own\nDecoderMode=x\n", true,
         "1|.avi=1:Own,.mkv=2:Matroska,.wmv=3:Windows Media", 1},
        {"removed, then read again from the copy", kShipped.constData(),
         "[Removed]\n.avi=\n[Ext]\n.avi=\n[.avi]\nDecoderMode=2\n", true,
         "1|.avi=2:,.mkv=2:Matroska,.wmv=3:Windows Media", 0},
        {"neither", nullptr, nullptr, false, "3|", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        // A null text gives a path that was never written, which stands for the absent file.
        const QString shipped = c.shipped ? dir.Write("shipped.cfg", c.shipped) : dir.File("none");
        const QString user = c.user ? dir.Write("user.cfg", c.user) : dir.File("none either");
        TDecoderModeMap map;
        // State from before the load: the default 3 may show only where no file sets one, and the
        // .old item must be gone in every case.
        map.SetDefaultMode(3);
        map.SetItem({".old", "", 1});
        EXPECT_EQ(map.LoadLayered(shipped, user), c.loaded);
        EXPECT_EQ(Described(map), c.expected);
        ASSERT_EQ(map.Notes().size(), c.notes);
        // The bad modes in these cases are all in the user's copy, and the note has to name that
        // table as the source.
        for (const QString& note : map.Notes())
            EXPECT_TRUE(note.startsWith("your decoder table's")) << note.toStdString();
    }
}

// The user's copy holds only what the user changed, so that the shipped table's other entries
// still come from the program folder after an upgrade, and it reads back as what was edited.
TEST(DecoderModeMapTest, ChangesReadOverTheShippedTableGiveTheEditedTable) {
    test::TempDir dir;
    // Keys compare case-sensitively and the file's without regard to case: one extension in two
    // cases is two items of one section.
    const QString shippedPath =
        dir.Write("shipped.cfg", QByteArray(kShipped).replace("[Ext]\n", "[Ext]\n.MKV=\n"));
    TDecoderModeMap shipped;
    ASSERT_TRUE(shipped.Load(shippedPath));
    // The added .MKV reads the same section as .mkv, so both have mode 2 and the note "Matroska".
    ASSERT_EQ(shipped.Count(), 4);
    // A table compared with itself has no changes, so an unedited table yields no text at all.
    EXPECT_TRUE(shipped.ChangesText(shipped).isEmpty());

    // The sections come in a fixed order: the default, the removals, the list of extensions, then
    // one section for each item written. An edit writes only what it touched, with one exception:
    // a removal is read without regard to case, so removing .MKV would take .mkv along, and .mkv
    // is therefore written out again although it did not change.
    const struct {
        const char* name;
        void (*edit)(TDecoderModeMap&);
        QStringList sections;  // of the changes
    } cases[] = {
        {"default", [](TDecoderModeMap& m) { m.SetDefaultMode(3); }, {"Default"}},
        {"removed", [](TDecoderModeMap& m) { EXPECT_TRUE(m.Remove(".wmv")); }, {"Removed"}},
        {"changed and added",
         [](TDecoderModeMap& m) {
             m.SetItem({".avi", "AVI", 2});
             m.SetItem({".flv", "Flash", 1});
         },
         {"Ext", ".avi", ".flv"}},
        {"one case of two removed: the other is kept",
         [](TDecoderModeMap& m) { EXPECT_TRUE(m.Remove(".MKV")); },
         {"Removed", "Ext", ".mkv"}},
        {"all at once",
         [](TDecoderModeMap& m) {
             m.SetDefaultMode(2);
             EXPECT_TRUE(m.Remove(".avi"));
             m.SetItem({".mkv", "Mine", 0});
         },
         {"Default", "Removed", "Ext", ".mkv"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Edits go to a copy, because shipped is the base that each case is compared with.
        TDecoderModeMap edited = shipped;
        c.edit(edited);
        const QByteArray changes = edited.ChangesText(shipped);
        // Parses the text straight from memory, so the sections are checked before a file is
        // involved.
        EXPECT_EQ(IniFile(IniFile::TInMemory{}, changes).ReadSections(), c.sections)
            << changes.toStdString();
        TDecoderModeMap reread;
        ASSERT_TRUE(reread.LoadLayered(shippedPath, dir.Write("user.cfg", changes)));
        // The text comparison shows which item differs when a case fails; the second one puts the
        // map's own equality to the test.
        EXPECT_EQ(Described(reread), Described(edited));
        EXPECT_TRUE(reread == edited);
    }
}

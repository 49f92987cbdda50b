#include <gtest/gtest.h>

#include "backends/DecoderModeMap.h"
#include "core/IniFile.h"
#include "support/TempDir.h"

using namespace reelcast;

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
    for (int i = 0; map.GetItem(i, item); ++i)
        order << item.Ext;
    EXPECT_EQ(order, (QStringList{".MKV", ".avi", ".rm", ".wmv"}));  // byte order
    EXPECT_FALSE(map.GetItem(4, item));
    EXPECT_FALSE(map.GetItem(-1, item));

    EXPECT_EQ(map.GetDefaultMode(), 1);
    EXPECT_EQ(map.GetMode(".avi"), 2);
    EXPECT_EQ(map.GetMode(".rm"), 0);   // listed without a section of its own
    EXPECT_EQ(map.GetMode(".wmv"), 1);  // names no mode: the default's, with a note
    EXPECT_EQ(map.GetMode(".mkv"), 1);  // upper-case key never matches a lower-cased lookup
    EXPECT_EQ(map.GetMode(".mp4"), 1);  // not listed: the default
    ASSERT_TRUE(map.GetItem(1, item));
    EXPECT_EQ(item.Note, "plain AVI");
    ASSERT_EQ(map.Notes().size(), 1);
    EXPECT_TRUE(map.Notes()[0].contains("[.wmv]")) << map.Notes()[0].toStdString();
}

// A mode that names none would make every file of its kind unreadable: the default's is used,
// and the note says so.
TEST(DecoderModeMapTest, ModesThatNameNoneFallBackWithANote) {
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
    map.SetDefaultMode(2);
    map.SetItem({".avi", "", 1});
    EXPECT_FALSE(map.Load(dir.File("missing.cfg")));
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.GetMode(".avi"), 2);
}

TEST(DecoderModeMapTest, SaveAndLoadRoundTripWithLowerCasedKeys) {
    test::TempDir dir;
    const QString path = dir.Write("DecoderMode.cfg", "[Stale]\nKey=1\n");
    TDecoderModeMap map;
    map.SetDefaultMode(3);
    map.SetItem({".mp4", "mp4 note", 1});
    map.SetItem({".avi", "first", 0});
    map.SetItem({".avi", "replaced", 2});
    map.SetItem({".flv", "", 3});
    map.SetItem({".ts", "gone", 3});
    EXPECT_TRUE(map.Remove(".ts"));
    EXPECT_FALSE(map.Remove(".ts"));
    ASSERT_TRUE(map.Save(path));
    EXPECT_FALSE(IniFile(path).ValueExists("Stale", "Key"));  // the file was replaced

    TDecoderModeMap reread;
    ASSERT_TRUE(reread.Load(path));
    EXPECT_EQ(reread.GetDefaultMode(), 3);
    ASSERT_EQ(reread.Count(), 3);
    TDecoderModeMapItem a, b;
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
    EXPECT_EQ(map.GetMode(".avi"), 0);
    ASSERT_TRUE(map.Save(dir.File("m.cfg")));
    ASSERT_TRUE(map.Load(dir.File("m.cfg")));
    EXPECT_EQ(map.GetMode(".avi"), 2);
}

TEST(DecoderModeMapTest, ShippedTableCoversTheCommonVideoTypes) {
    TDecoderModeMap map;
    ASSERT_TRUE(map.Load(REELCAST_PROGRAM_DIR "/DecoderMode.cfg"));
    TDecoderModeMapItem item;
    for (int i = 0; map.GetItem(i, item); ++i) {
        EXPECT_EQ(item.Ext, item.Ext.toLower());
        EXPECT_TRUE(item.Ext.startsWith('.'));
        EXPECT_LE(item.Mode, 3) << item.Ext.toStdString();
        EXPECT_FALSE(item.Note.isEmpty()) << item.Ext.toStdString();
    }
    for (const char* ext :
         {".avi", ".mp4", ".mkv", ".wmv", ".mpg", ".flv", ".mov", ".rm", ".3gp"}) {
        EXPECT_TRUE(map.Remove(ext)) << ext;
    }
}

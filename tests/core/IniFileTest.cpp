/*
 * Checks the reading and writing of INI files on real files in temporary folders. A written value
 * can be read back from the same object at once, and Flush or the destructor brings it to disk.
 * The tests therefore write inside a block, let the object go, and then look at the raw bytes or
 * open the file anew. Beyond plain values they cover the file itself: folders still to be made,
 * links, FIFOs, oversized files and permissions.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <future>

#include "core/IniFile.h"
#include "support/TempDir.h"

using namespace reelcast;

namespace {

// Mixes the forms a reader has to cope with: spaces around an equals sign, a quoted value,
// comments before and between sections, and CRLF line ends in the last section alone. Several
// tests count its keys or replace parts of its text, so a change here has to be carried into them.
const QByteArray kSample =
    "; leading comment\n"
    "[Settings]\n"
    "OutputFolder=/videos/out/\n"
    "Shutdown=1\n"
    "Mode = 7 \n"
    "Quoted=\"  spaced  \"\n"
    "\n"
    "[FormatIndex]\n"
    "LastCatalogIndex=2\n"
    "0_1=3\n"
    "; note for the next section\n"
    "[LastSettings]\r\n"
    "IncludedSubdir=1\r\n";

}  // namespace

TEST(IniFileTest, NamesCompareWithoutRegardToCase) {
    test::TempDir dir;
    const IniFile ini(dir.Write("a.ini", kSample));
    EXPECT_EQ(ini.ReadString("settings", "OUTPUTFOLDER", "x"), "/videos/out/");
    EXPECT_EQ(ini.ReadInteger("FORMATINDEX", "lastcatalogindex", -1), 2);
    EXPECT_EQ(ini.ReadInteger("lastsettings", "includedsubdir", 0), 1);  // CRLF lines
    EXPECT_TRUE(ini.ValueExists("Settings", "mode"));
    // Lookups ignore case, but the lists of names return the spelling and the order of the file.
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Settings", "FormatIndex", "LastSettings"}));
    EXPECT_EQ(ini.ReadSection("formatindex"), (QStringList{"LastCatalogIndex", "0_1"}));
    const QHash<QString, QString> values = ini.ReadSectionValues("SETTINGS");
    EXPECT_EQ(values.size(), 4);
    // A QHash compares its keys exactly, so finding mode here shows that the keys are put in small
    // letters when the hash is filled; the file itself has Mode.
    EXPECT_EQ(values.value("mode"), ini.ReadString("Settings", "Mode", "x"));
    EXPECT_EQ(values.value("quoted"), "  spaced  ");
}

TEST(IniFileTest, ValuesFollowPrivateProfileRules) {
    test::TempDir dir;
    // The sample ends with a line break, so the added section header starts on a line of its own.
    const IniFile ini(dir.Write("a.ini", kSample +
                                             "[Values]\nNotNumber=12abc\nHuge=99999999999\n"
                                             "Negative=-5\nBoolFive=5\nBoolZero=0\nEmpty=\n"));
    EXPECT_EQ(ini.ReadInteger("Settings", "Mode", 0), 7);  // spaces around the value
    EXPECT_EQ(ini.ReadString("Settings", "Quoted", ""), "  spaced  ");
    // A value must be an integer as a whole: 12abc gives the default 42 and not the leading 12.
    // The next value, 99999999999, does not fit in 32 bits and gives the default too, not a
    // clipped number.
    EXPECT_EQ(ini.ReadInteger("Values", "NotNumber", 42), 42);
    EXPECT_EQ(ini.ReadInteger("Values", "Huge", 42), 42);
    EXPECT_EQ(ini.ReadInteger("Values", "Negative", 0), -5);
    // Any integer other than zero is meant to count as true, shown here with 5.
    EXPECT_TRUE(ini.ReadBool("Values", "BoolFive", false));
    EXPECT_FALSE(ini.ReadBool("Values", "BoolZero", true));
    EXPECT_TRUE(ini.ReadBool("Values", "Empty", true));  // not an integer: the default
    // A key that is present without a value reads as empty text; the default is for a key or
    // section that is absent.
    EXPECT_EQ(ini.ReadString("Values", "Empty", "def"), "");
    EXPECT_EQ(ini.ReadString("Values", "Missing", "def"), "def");
    EXPECT_EQ(ini.ReadString("NoSuchSection", "Mode", "def"), "def");
}

TEST(IniFileTest, WritingOneKeyLeavesEveryOtherLineAsItWas) {
    test::TempDir dir;
    const QString path = dir.Write("a.ini", kSample);
    {
        IniFile ini(path);
        // Names are given in another case than in the file. The existing line must be found and
        // changed in place, keeping its spelling Shutdown, rather than a second key being added.
        ini.WriteBool("SETTINGS", "shutdown", false);
        // A new key goes right after the last key of its section, here after 0_1=3 and so before
        // the comment that leads to the next section.
        ini.WriteInteger("FormatIndex", "1_0", 4);
        ASSERT_TRUE(ini.Flush());
    }
    QByteArray expected = kSample;
    expected.replace("Shutdown=1", "Shutdown=0");
    expected.replace("0_1=3\n", "0_1=3\n1_0=4\n");
    // A rewrite puts plain line feeds at the line ends, so the CRLF lines of the sample change in
    // this one respect.
    expected.replace("\r\n", "\n");
    EXPECT_EQ(test::TempDir::Read(path), expected);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.ini"});
}

TEST(IniFileTest, MissingFileReadsDefaultsAndIsCreatedByTheFirstWrite) {
    test::TempDir dir;
    const QString path = dir.File("new.ini");
    {
        IniFile ini(path);
        // Reading from a file that does not exist is no error; it gives the default.
        EXPECT_EQ(ini.ReadInteger("S", "K", 9), 9);
        ini.WriteString("S", "K", "v");
        ini.WriteBool("T", "B", true);
    }  // flushed on destruction
    const IniFile reread(path);
    EXPECT_EQ(reread.ReadString("s", "k", ""), "v");
    EXPECT_TRUE(reread.ReadBool("t", "b", false));
    // The exact bytes matter: sections stand in the order of their first write, with an empty line
    // between them, and true is written as 1.
    EXPECT_EQ(test::TempDir::Read(path), "[S]\nK=v\n\n[T]\nB=1\n");
}

TEST(IniFileTest, DeletesKeysAndSections) {
    test::TempDir dir;
    const QString path = dir.Write("a.ini", kSample);
    {
        IniFile ini(path);
        ini.DeleteKey("settings", "mode");
        ini.EraseSection("formatindex");
    }
    // A new object reads from disk, so the checks cannot be met by what the first one held in
    // memory.
    const IniFile reread(path);
    EXPECT_FALSE(reread.ValueExists("Settings", "Mode"));
    EXPECT_TRUE(reread.ValueExists("Settings", "Shutdown"));
    EXPECT_EQ(reread.ReadSections(), (QStringList{"Settings", "LastSettings"}));
}

// A new settings file's folder is made with its parents; one that cannot be made (a file stands
// in its way) fails the write.
TEST(IniFileTest, WritesIntoANewFolderAndReportsOneThatCannotBeMade) {
    test::TempDir dir;
    // Neither config nor Reelcast exists yet, so two levels of folders have to be made.
    IniFile fresh(dir.File("config/Reelcast/a.ini"));
    fresh.WriteString("S", "K", "v");
    EXPECT_TRUE(fresh.Flush());
    EXPECT_EQ(IniFile(dir.File("config/Reelcast/a.ini")).ReadString("S", "K", ""), "v");

    // A regular file named file now stands where a folder would be needed, so no folder can be
    // made beneath it.
    dir.Write("file", "x");
    IniFile blocked(dir.File("file/Reelcast/a.ini"));
    blocked.WriteString("S", "K", "v");
    EXPECT_FALSE(blocked.Flush());
}

// A settings file may be anything someone put in its place: a FIFO or a device must not hold the
// program up, and a file far larger than any settings file is not read.
TEST(IniFileTest, OnlyRegularFilesOfASaneSizeAreRead) {
    test::TempDir dir;
    const QString fifo = dir.File("fifo.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer. The read runs on its own thread so
    // that the test can notice such a wait instead of hanging in it.
    auto read = std::async(std::launch::async, [&] {
        return IniFile(fifo).ReadString("Settings", "OutputFolder", "default");
    });
    // The destructor of a future from std::async waits for its task, so leaving the test with the
    // reader still stuck would hang it. Opening the writing end wakes the reader, and closing it
    // gives the reader the end of the file.
    if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Let the stuck reader go before failing.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        // With O_NONBLOCK the open fails when nobody has the FIFO open for reading; then there is
        // nothing to close.
        if (writer >= 0)
            static_cast<void>(::close(writer));
        FAIL() << "reading a FIFO blocked";
    }
    EXPECT_EQ(read.get(), "default");

    QByteArray huge = "[Settings]\nOutputFolder=/big/\n";
    // Adds 8 MiB of comment characters. The setting stands at the very top, so getting the default
    // shows that the file is passed over as a whole, not read up to a limit.
    huge += QByteArray(8 << 20, ';');
    EXPECT_EQ(IniFile(dir.Write("huge.ini", huge)).ReadString("Settings", "OutputFolder", "none"),
              "none");
    const QString real = dir.Write("real.ini", "[Settings]\nOutputFolder=/videos/\n");
    // A link to a regular file is followed when reading; the rule concerns what the link leads to.
    ASSERT_TRUE(QFile::link(real, dir.File("link.ini")));
    EXPECT_EQ(IniFile(dir.File("link.ini")).ReadString("Settings", "OutputFolder", "none"),
              "/videos/");
}

// Any text is a value that reads back as itself, however hostile to the file's lines; a value
// that reads back plainly is written as it always was, so files written before read the same.
TEST(IniFileTest, AnyValueRoundTripsAndPlainOnesStayPlain) {
    const struct {
        const char* name;
        QString value;
        QByteArray line;  // as it stands in the file
    } cases[] = {
        {"plain folder", "/videos/out/", "K=/videos/out/"},
        {"equals, semicolon, brackets", "/a=b;c [d]/;x=", "K=/a=b;c [d]/;x="},
        {"backslashes", "C:\\Videos\\new\\", "K=C:\\Videos\\new\\"},
        {"escape-like text", "/a\\nb\\\\c/", "K=/a\\nb\\\\c/"},
        {"non-ASCII", QString::fromUtf8("/home/ü/Видео/映画 🎬/"),
         QString::fromUtf8("K=/home/ü/Видео/映画 🎬/").toUtf8()},
        {"comment-like", ";not a comment", "K=;not a comment"},
        {"section-like", "[Settings]", "K=[Settings]"},
        {"empty", "", "K="},
        {"one quote", "\"", "K=\""},
        {"line break", "/two\nlines/", "K=\"/two\\nlines/\""},
        {"carriage return", "/cr\r/", "K=\"/cr\\r/\""},
        {"injected section", "/x/\n[Settings]\nShutdown=1\n",
         "K=\"/x/\\n[Settings]\\nShutdown=1\\n\""},
        {"outer spaces", "  spaced  ", "K=\"  spaced  \""},
        {"outer tab", "\tx", "K=\"\tx\""},
        {"backslash and space", "/end\\ ", "K=\"/end\\\\ \""},
        {"in quotes of its own", "\"quoted\"", "K=\"\"quoted\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const QString path = dir.File("a.ini");
        {
            IniFile ini(path);
            ini.WriteString("S", "K", c.value);
            // A second key after the tested one shows whether a value has spilled over its line
            // and damaged what follows.
            ini.WriteString("S", "After", "kept");
            // Read before the flush, so this checks the value held by the object; the reread below
            // checks the form on disk.
            EXPECT_EQ(ini.ReadString("S", "K", "x"), c.value);
            ASSERT_TRUE(ini.Flush());
        }
        EXPECT_EQ(test::TempDir::Read(path), "[S]\n" + c.line + "\nAfter=kept\n");
        const IniFile reread(path);
        EXPECT_EQ(reread.ReadString("S", "K", "x"), c.value);
        EXPECT_EQ(reread.ReadString("S", "After", "x"), "kept");
        // A section header inside a value must not turn into a real section, so S has to remain
        // the sole one.
        EXPECT_EQ(reread.ReadSections(), QStringList{"S"});
    }
}

TEST(IniFileTest, ValuesOfOlderFilesReadAsBefore) {
    test::TempDir dir;
    // In the file these are single backslashes. The one before n in C:\new must not become a line
    // break, and the one before the closing quote in "C:\Videos\" belongs to the value and does
    // not escape the quote.
    const IniFile ini(dir.Write("a.ini",
                                "[S]\nPlain=C:\\new\\folder\nQuoted=\"C:\\Videos\\\"\n"
                                "Spaced=  /x/  \nInner=a\"b\"c\n"));
    EXPECT_EQ(ini.ReadString("S", "Plain", ""), "C:\\new\\folder");
    EXPECT_EQ(ini.ReadString("S", "Quoted", ""), "C:\\Videos\\");
    EXPECT_EQ(ini.ReadString("S", "Spaced", ""), "/x/");
    // Quotes are taken off when they enclose the whole value; inside it they are ordinary
    // characters.
    EXPECT_EQ(ini.ReadString("S", "Inner", ""), "a\"b\"c");
}

// A link in the file's place, planted to make the program write elsewhere, is replaced by the
// file; what it points to is never written, nor made.
TEST(IniFileTest, ALinkInTheFilesPlaceIsReplacedNeverWrittenThrough) {
    test::TempDir dir;
    const QByteArray theirs = "[Settings]\nOutputFolder=/theirs/\n";
    const QString target = dir.Write("target.ini", theirs);
    const QString absent = dir.File("absent.ini");
    // The first round links to an existing file, the second to a name that does not exist, where
    // writing through the link would create the file.
    for (const QString& pointsTo : {target, absent}) {
        SCOPED_TRACE(pointsTo.toStdString());
        const QString path = dir.File("link.ini");
        // The first round leaves a regular file under this name, and QFile::link does not replace
        // an existing one. In the first round there is nothing to remove, and the result is
        // ignored.
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(pointsTo, path));
        {
            IniFile ini(path);
            ini.WriteString("Settings", "Shutdown", "1");
            ASSERT_TRUE(ini.Flush());
        }
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(IniFile(path).ReadString("Settings", "Shutdown", ""), "1");
        EXPECT_EQ(test::TempDir::Read(target), theirs);
        EXPECT_FALSE(QFileInfo::exists(absent));
    }
    // Nothing else is left in the folder.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              (QStringList{"link.ini", "target.ini"}));
}

// The replacement keeps the permissions of the file it replaces.
TEST(IniFileTest, ARewrittenFileKeepsItsPermissions) {
    test::TempDir dir;
    const QString path = dir.Write("a.ini", "[S]\nK=1\n");
    // Sets a mode narrower than new files commonly get, so that a replacement made with default
    // permissions would show up.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    {
        IniFile ini(path);
        ini.WriteString("S", "K", "2");
        ASSERT_TRUE(ini.Flush());
    }
    // The word struct is required because stat is also the name of the function called next.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(test::TempDir::Read(path), "[S]\nK=2\n");
}

// The open dialog, the folder search and the desktop entry take the media files they offer, find
// and claim from one table.
#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>

#include "core/IniFile.h"
#include "core/MediaFileTypes.h"
#include "support/TempDir.h"
#include "ui/addfolder/SearchFile.h"
#include "ui/addfolder/SearchFileTypes.h"
#include "ui/tasklist/OpenDialogFilter.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Keeps the table's order. The callers compare it as a whole list, where the same extensions in
// another order would not be equal.
QStringList SupportedExtensions() {
    QStringList extensions;
    for (const TMediaFileType& type : MediaFileTypes())
        if (type.Listing == TTypeListing::Supported)
            extensions.append(type.Extension);
    return extensions;
}

// The file names among names that a Qt name filter entry ("Caption (*.a *.b)") lets through.
QStringList Accepted(const QString& entry, const QStringList& names) {
    // The last parenthesis is the one that opens the globs, because a caption can hold a pair of
    // its own: "AVI Files(*.avi) (*.avi)" must give "*.avi" from the second pair. chopped(1) then
    // drops the closing parenthesis.
    const qsizetype open = entry.lastIndexOf(u'(');
    const QStringList globs = entry.mid(open + 1).chopped(1).split(u' ', Qt::SkipEmptyParts);
    QStringList accepted;
    // Names are the outer loop, so the result keeps their order, and the break adds a name once
    // even if several globs match it. The expression is anchored and case-sensitive: "*.mkv"
    // matches neither "clip.mkv.part" nor "LOUD.MKV", so an entry needs a glob that fits the
    // upper-case name too.
    for (const QString& name : names)
        for (const QString& glob : globs)
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(glob))
                    .match(name)
                    .hasMatch()) {
                accepted.append(name);
                break;
            }
    return accepted;
}

// Runs a real search over the folder with default limits and a stop flag that stays false, then
// returns the bare file names.
QStringList Found(const QString& patterns, const QString& folder) {
    const SearchLimits none;
    SearchFile search(patterns, folder, none, false);
    SearchCallBackBase quiet;
    std::atomic<bool> stop{false};
    search.Run(quiet, stop);
    QStringList names;
    for (const SearchResultItem& item : search.Results())
        names.append(item.FileName);
    // Sorted so that the comparison does not hang on the order in which the search meets the
    // files.
    names.sort();
    return names;
}

// Reads the entry produced in the build directory. A list such as "a;b;" ends in a separator, and
// skipping empty parts keeps that from adding an empty type. A missing key gives an empty list.
QStringList DesktopEntryMimeTypes() {
    const IniFile entry(QStringLiteral(REELCAST_BUILD_DIR "/packaging/reelcast.desktop"));
    return entry.ReadString("Desktop Entry", "MimeType", "").split(u';', Qt::SkipEmptyParts);
}

}  // namespace

TEST(MediaFileTypesTest, EachExtensionOnceAndEachCaptionNamesItsOwn) {
    QStringList seen;
    for (const TMediaFileType& type : MediaFileTypes()) {
        EXPECT_EQ(type.Extension, type.Extension.toLower());
        EXPECT_FALSE(seen.contains(type.Extension)) << type.Extension.toStdString();
        seen.append(type.Extension);
    }
    const std::vector<TMediaFileGroup> groups = MediaFileGroups();
    // An assertion that ends the test, since front() on an empty vector is undefined.
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front().Caption, "All Supported Video Files");
    // Order counts here as well as content: the first group must follow the table.
    EXPECT_EQ(groups.front().Extensions, SupportedExtensions());
    // "AVI Files(*.avi)": what a caption lists is what its group holds.
    for (size_t i = 1; i < groups.size(); ++i) {
        const QString& caption = groups[i].Caption;
        const qsizetype open = caption.lastIndexOf(u'(');
        // Stops before the slicing below, which needs both parentheses. Requiring open > 0 rules
        // out a caption without one (-1) and one with no text before it.
        ASSERT_TRUE(open > 0 && caption.endsWith(u')')) << caption.toStdString();
        QStringList listed;
        for (const QString& glob : caption.mid(open + 1).chopped(1).split(u','))
            listed.append(glob.trimmed().remove(QStringLiteral("*.")));
        EXPECT_EQ(listed, groups[i].Extensions) << caption.toStdString();
    }
}

// Every container the engine converts from is offered, claimed and searched for.
TEST(MediaFileTypesTest, HoldsEveryContainerTheEngineReads) {
    const QStringList supported = SupportedExtensions();
    // Checks for presence only, so the table may hold more extensions than these.
    for (const char* extension :
         {"avi", "mp4",  "m4v", "mov", "qt",  "mkv",  "mka", "webm", "wmv",  "asf", "flv",
          "mpg", "mpeg", "vob", "ts",  "mts", "m2ts", "3gp", "3g2",  "ogv",  "ogg", "ogm",
          "rm",  "rmvb", "dv",  "mxf", "y4m", "wav",  "mp3", "m4a",  "flac", "oga", "opus"})
        EXPECT_TRUE(supported.contains(extension)) << extension;
    // A VCD's .dat files have a caption of their own: other programs name their data so.
    EXPECT_FALSE(supported.contains("dat"));
    const std::vector<TMediaFileGroup> groups = MediaFileGroups();
    EXPECT_TRUE(std::any_of(groups.begin(), groups.end(), [](const TMediaFileGroup& group) {
        // Equality, not contains: "dat" has to be alone in its group.
        return group.Extensions == QStringList{"dat"};
    }));
}

TEST(MediaFileTypesTest, TheDesktopKnowsWhatIsClaimed) {
    const QMimeDatabase database;
    for (const TMediaFileType& type : MediaFileTypes()) {
        SCOPED_TRACE(type.Extension.toStdString());
        if (type.Listing == TTypeListing::OwnCaptionOnly) {
            EXPECT_TRUE(type.MimeTypes.isEmpty());
            continue;
        }
        if (type.MimeTypes.isEmpty()) {
            // Claiming nothing is right only for a type the desktop cannot name either.
            EXPECT_TRUE(database.mimeTypesForFileName("clip." + type.Extension).isEmpty());
            continue;
        }
        EXPECT_TRUE(database.mimeTypeForName(type.MimeTypes.front()).isValid());
        // A file manager offers the program for a file under a type it gives the name.
        QStringList given;
        // A name can map to several types, and a claim may use an alias instead of the main name,
        // so both are gathered and one match is enough.
        for (const QMimeType& mime : database.mimeTypesForFileName("clip." + type.Extension))
            given << mime.name() << mime.aliases();
        // A MIME database that does not know the extension leaves nothing to compare with, so only
        // the validity check above applies.
        if (!given.isEmpty()) {
            const auto claimed = [&](const QString& name) { return given.contains(name); };
            EXPECT_TRUE(std::any_of(type.MimeTypes.begin(), type.MimeTypes.end(), claimed))
                << given.join(u' ').toStdString();
        }
    }
}

TEST(FileTypesTest, DialogSearchAndDesktopEntryAllComeFromTheTable) {
    TempDir dir;
    // Two names no group may pick up: a plain text file, and one where a known extension is not
    // the last.
    QStringList names = {"notes.txt", "clip.mkv.part"};
    for (const TMediaFileType& type : MediaFileTypes())
        names << "clip." + type.Extension << "LOUD." + type.Extension.toUpper();
    for (const QString& name : names)
        dir.Write(name, "x");
    // Accepted() keeps this order, so its result can be compared directly with the sorted
    // expectation.
    names.sort();

    const QStringList filters = OpenDialogFilter().split(QStringLiteral(";;"));
    const std::vector<TSearchFileType>& searched = SearchFileTypes();
    const std::vector<TMediaFileGroup> groups = MediaFileGroups();
    // The dialog has every file besides.
    ASSERT_EQ(filters.size(), static_cast<qsizetype>(groups.size()) + 1);
    // Both sizes are asserted because the loop uses one index for all three lists.
    ASSERT_EQ(searched.size(), groups.size());
    EXPECT_EQ(Accepted(filters.last(), names), names);
    for (size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(groups[i].Caption.toStdString());
        QStringList expected;
        for (const QString& extension : groups[i].Extensions)
            expected << "clip." + extension << "LOUD." + extension.toUpper();
        // Upper case sorts first, so avi and mp4 give LOUD.AVI, LOUD.MP4, clip.avi, clip.mp4.
        expected.sort();
        EXPECT_TRUE(filters[static_cast<qsizetype>(i)].startsWith(groups[i].Caption + " ("));
        EXPECT_EQ(Accepted(filters[static_cast<qsizetype>(i)], names), expected);
        EXPECT_EQ(searched[i].Caption, groups[i].Caption);
        EXPECT_EQ(Found(searched[i].Patterns, dir.Path()), expected);
    }
    // Among them the types the lists once left out.
    const QStringList everything = Found(searched.front().Patterns, dir.Path());
    for (const char* name : {"clip.mka", "clip.3g2", "clip.webm", "clip.ogg", "LOUD.3GP"})
        EXPECT_TRUE(everything.contains(name)) << name;
    EXPECT_FALSE(everything.contains("clip.dat"));

    EXPECT_EQ(DesktopEntryMimeTypes(), ClaimedMimeTypes());
    // The equality above would also hold if both lists lacked a type, so these are named outright.
    for (const char* mime : {"audio/x-matroska", "video/3gpp2", "video/webm", "video/ogg"})
        EXPECT_TRUE(DesktopEntryMimeTypes().contains(mime)) << mime;
}

/*
 * Follows a user's own profiles through their whole life: naming the file, finding the folder,
 * saving, importing, exporting, deleting and listing them in the catalogue. Most tests load a
 * shipped profile, pass it through one of these calls, read the resulting file back with a new
 * TProfile and compare the two as text through Dump. The fixture gives each test a home folder of
 * its own and points the program folder at the shipped data, so what one test saves isn't seen by
 * the next.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/ProgramFolder.h"
#include "profiles/OwnProfiles.h"
#include "profiles/Profile.h"
#include "profiles/ProfileDeploy.h"
#include "profiles/ProfileRules.h"
#include "profiles/ProfileWriter.h"
#include "support/FreshHome.h"
#include "support/QtPrint.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// The slash at the end matters, because file names are appended directly.
const QString kShipped = QStringLiteral(REELCAST_PROGRAM_DIR "/profiles/");

// EXPECT is used because ASSERT can't leave a function that returns a value. A failed load is
// therefore reported here, and the test carries on with whatever the profile holds.
TProfile Shipped(const char* file) {
    TProfile p;
    EXPECT_TRUE(p.LoadFromFile(kShipped + QString::fromLatin1(file))) << file;
    return p;
}

// Every field and parameter the reader fills, as text, to compare two profiles by.
QString Dump(const TProfile& p) {
    QStringList lines{p.Name,
                      p.Desc,
                      p.Format,
                      p.Ext,
                      QString::number(static_cast<int>(p.ProfileType)),
                      QStringLiteral("%1%2%3%4")
                          .arg(p.VideoQuality)
                          .arg(p.AudioQuality)
                          .arg(p.FrameSize)
                          .arg(p.Channels)};
    // The five quality steps go in as triples, video/audio/constant quality, so a value that moved
    // to another step or another list shows up as a difference.
    for (int i = 0; i < 5; ++i)
        lines << p.VideoQualityValues[i] + u'/' + p.AudioQualityValues[i] + u'/' +
                     p.VideoQualityCQValues[i];
    // Parameters are written in their stored order, so two profiles with the same parameters in a
    // different order don't compare equal.
    for (int i = 0; i < p.ItemCount(); ++i) {
        const TProfileItem& item = *p.Item(i);
        QString line = QStringLiteral("%1 %2 %3%4%5 [%6] %7..%8 %9%10%11 :")
                           .arg(item.Name)
                           .arg(static_cast<int>(item.Type))
                           .arg(item.IsVideoOption)
                           .arg(item.IsAudioOption)
                           .arg(item.IsExpert)
                           .arg(item.Value)
                           .arg(item.MinValue)
                           .arg(item.MaxValue)
                           .arg(item.ReadOnly)
                           .arg(item.AllowEdit)
                           .arg(item.Visible);
        for (int c = 0; c < item.CandidateCount(); ++c)
            line += u' ' + item.Candidate(c)->Text + u'=' + item.Candidate(c)->Value;
        lines << line;
    }
    return lines.join(u'\n');
}

// A shipped profile with one value the rules refuse.
QString WriteRefused(const FreshHome& home) {
    TProfile p = Shipped("MP4_H264_AAC.xml");
    p.Name = QStringLiteral("Too fast");
    // The value is set on the item directly, since SetProfileValue would refuse it.
    // WriteProfileFile writes it all the same, which is what lets a refused profile exist as a
    // file.
    p.FindItem(QStringLiteral("b"))->Value = QStringLiteral("lots");
    const QString path = home.File("Downloads/too-fast.xml");
    // The folder for the file has to be made first; mkpath also succeeds when it is already there.
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    EXPECT_TRUE(WriteProfileFile(p, path));
    return path;
}

class OwnProfilesTest : public ::testing::Test {
  protected:
    // The program folder is state shared by the whole process, so it is set again before each
    // test.
    void SetUp() override { SetProgramFolder(QStringLiteral(REELCAST_PROGRAM_DIR) + u'/'); }
    // Spelled out by hand instead of asking OwnProfileFolder, so that the paths the program
    // returns are checked against an independent value.
    QString Folder() const { return home_.File(".local/share/Reelcast/profiles/"); }

    FreshHome home_;
};

}  // namespace

TEST(OwnProfileNameTest, NamesNeverLeadOutOfTheFolder) {
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"My phone", "My_phone.xml"}, {"../../etc/passwd", "etc_passwd.xml"},
        {"/tmp/x", "tmp_x.xml"},      {".hidden", "hidden.xml"},
        {"", "profile.xml"},          {"..", "profile.xml"},
        {"a\\b\nc", "a_b_c.xml"},     {"Télé 4:3 (small)", "Télé_4_3_small.xml"},
    };
    // Dots and slashes at the front vanish, so "../../etc/passwd" becomes etc_passwd.xml. A run of
    // other characters inside becomes one underscore and one at the end is dropped: "Télé 4:3
    // (small)" gives Télé_4_3_small.xml, with its accents kept. When nothing is left, as with
    // "..", the name is "profile".
    for (const Case& c : cases)
        EXPECT_EQ(OwnProfileFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.file))
            << c.name;
    // The cut to 64 characters comes before the extension is added, so .xml always survives.
    const QString longName = OwnProfileFileName(QString(300, u'x'));
    EXPECT_EQ(longName, QString(64, u'x') + QStringLiteral(".xml"));
}

TEST(OwnProfileFolderTest, FollowsTheDataHome) {
    FreshHome home;
    EXPECT_EQ(OwnProfileFolder(), home.File(".local/share/Reelcast/profiles/"));
    // With the variable unset, the folder is worked out from HOME, and the same path is expected.
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(OwnProfileFolder(), home.File(".local/share/Reelcast/profiles/"));
    qputenv("XDG_DATA_HOME", "relative/share");  // ignored, as the specification says
    EXPECT_EQ(OwnProfileFolder(), home.File(".local/share/Reelcast/profiles/"));
    qputenv("XDG_DATA_HOME", home.File("elsewhere").toLocal8Bit());
    EXPECT_EQ(OwnProfileFolder(), home.File("elsewhere/Reelcast/profiles/"));
}

TEST_F(OwnProfilesTest, EveryShippedProfileReadsBackAsItWasWritten) {
    for (const QString& file : QDir(kShipped).entryList({QStringLiteral("*.xml")})) {
        // RCDeploy.xml lies among the profiles but is not read as one.
        if (file == QStringLiteral("RCDeploy.xml"))
            continue;
        TProfile original;
        // An unreadable file ends the test here, while a difference in the text below is reported
        // and the loop goes on to the next file.
        ASSERT_TRUE(original.LoadFromFile(kShipped + file)) << file.toStdString();
        const QString copy = home_.File(file);
        ASSERT_TRUE(WriteProfileFile(original, copy));
        TProfile again;
        ASSERT_TRUE(again.LoadFromFile(copy)) << file.toStdString();
        EXPECT_EQ(Dump(again), Dump(original)) << file.toStdString();
    }
}

TEST_F(OwnProfilesTest, ASavedProfileKeepsItsValuesUnderItsNameInTheCatalogue) {
    TProfile tuned = Shipped("MP4_H264_AAC.xml");
    // SetProfileValue answers with the message of a refusal, so an empty string means that the
    // value was taken.
    ASSERT_TRUE(SetProfileValue(tuned, QStringLiteral("b"), QStringLiteral("700")).isEmpty());
    QString path;
    // The spaces around the name are dropped and the one inside becomes an underscore in the file
    // name only: the profile is called "Small phone" and its file Small_phone.xml.
    ASSERT_TRUE(SaveOwnProfile(tuned, QStringLiteral("  Small phone "),
                               QStringLiteral("for the old one"), false, path));
    EXPECT_EQ(path, Folder() + QStringLiteral("Small_phone.xml"));
    TProfile saved;
    ASSERT_TRUE(saved.LoadFromFile(path));
    EXPECT_EQ(saved.Name, QStringLiteral("Small phone"));
    EXPECT_EQ(saved.Desc, QStringLiteral("for the old one"));
    EXPECT_EQ(ProfileText(saved, "b"), QStringLiteral("700"));
    EXPECT_TRUE(IsOwnProfileFile(path));

    // Saved again under the same name: replaced only when asked.
    QString again;
    // The name without the outer spaces leads to the same file as before, and with replacing
    // switched off that is a refusal.
    const TResult refused = SaveOwnProfile(tuned, QStringLiteral("Small phone"), {}, false, again);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Failure().Kind, TFailureKind::Refused);
    ASSERT_TRUE(SaveOwnProfile(tuned, QStringLiteral("Small phone"), {}, true, again));
    EXPECT_EQ(again, path);

    TProfileDeploy deploy;
    ASSERT_TRUE(deploy.LoadFromFile(kShipped + QStringLiteral("RCDeploy.xpf")));
    // Counted before the own profiles are added, so the test doesn't depend on how many categories
    // are shipped.
    const size_t shipped = deploy.Categories.size();
    AddOwnProfiles(deploy);
    ASSERT_EQ(deploy.Categories.size(), shipped + 1);
    // own and entry refer to elements inside deploy.Categories. They are used only before the
    // second AddOwnProfiles, which may rebuild the category they point into.
    const TCategoryInfo& own = deploy.Categories.back();
    EXPECT_TRUE(own.Own);
    EXPECT_EQ(own.Caption, QStringLiteral("My Profiles"));
    ASSERT_EQ(own.Formats.size(), 1u);
    EXPECT_EQ(own.Formats[0].Caption, QStringLiteral("MP4"));
    ASSERT_EQ(own.Formats[0].Profiles.size(), 1u);
    const TProfileInfo& entry = own.Formats[0].Profiles[0];
    EXPECT_EQ(entry.ProfileName, QStringLiteral("Small phone"));
    EXPECT_EQ(CatalogueProfilePath(entry), path);
    EXPECT_FALSE(entry.IconFileName.isEmpty()) << "borrows the icon of a shipped MP4 entry";
    // The shipped entries still lead into the program folder.
    EXPECT_EQ(CatalogueProfilePath(deploy.Categories[0].Formats[0].Profiles[0]),
              kShipped + deploy.Categories[0].Formats[0].Profiles[0].ProfileFile);

    // Read again, the category is there once.
    AddOwnProfiles(deploy);
    EXPECT_EQ(deploy.Categories.size(), shipped + 1);
}

TEST_F(OwnProfilesTest, FormatsAreContainersAndStrayFilesStayOut) {
    QString path;
    ASSERT_TRUE(
        SaveOwnProfile(Shipped("MKV_H264_AAC.xml"), QStringLiteral("B mkv"), {}, false, path));
    ASSERT_TRUE(
        SaveOwnProfile(Shipped("MP4_H264_AAC.xml"), QStringLiteral("Z mp4"), {}, false, path));
    // Saved after "Z mp4" but expected before it, which shows that the entries are sorted by name
    // and not by the time of saving.
    ASSERT_TRUE(
        SaveOwnProfile(Shipped("MP4_MPEG4_AAC.xml"), QStringLiteral("A mp4"), {}, false, path));
    // Put there by hand: not XML, a refused profile, a folder, a link elsewhere.
    ASSERT_TRUE(QFile(Folder() + QStringLiteral("junk.xml")).open(QIODevice::WriteOnly));
    // Like the other strays it ends in .xml, so the extension alone can't keep it out: the
    // contents have to be checked against the rules.
    ASSERT_TRUE(QFile::copy(WriteRefused(home_), Folder() + QStringLiteral("refused.xml")));
    ASSERT_TRUE(QDir().mkpath(Folder() + QStringLiteral("folder.xml")));
    // The link leads to a valid shipped profile, so being a link is the only reason to leave it
    // out.
    ASSERT_TRUE(QFile::link(kShipped + QStringLiteral("AVI_MPEG4_MP3.xml"),
                            Folder() + QStringLiteral("link.xml")));

    // Starting from an empty catalogue leaves the own category as the only one.
    TProfileDeploy deploy;
    AddOwnProfiles(deploy);
    ASSERT_EQ(deploy.Categories.size(), 1u);
    const auto& formats = deploy.Categories[0].Formats;
    ASSERT_EQ(formats.size(), 2u);
    QStringList seen;
    for (const TFormatInfo& f : formats) {
        QStringList names;
        for (const TProfileInfo& p : f.Profiles)
            names << p.ProfileName;
        seen << f.Caption + u':' + names.join(u',');
    }
    // H.264 and MPEG-4 profiles share one MP4 group, because the container makes the group and not
    // the codec.
    EXPECT_EQ(seen.join(u' '), QStringLiteral("MKV:B mkv MP4:A mp4,Z mp4"));
}

TEST_F(OwnProfilesTest, ImportKeepsOnlyWhatPassesTheRules) {
    // A good one, twice: the second copy gets a name of its own.
    TProfile shared = Shipped("WEBM_VP8_VORBIS.xml");
    shared.Name = QStringLiteral("Shared web");
    const QString source = home_.File("shared.xml");
    ASSERT_TRUE(WriteProfileFile(shared, source));
    QString first, second;
    ASSERT_TRUE(ImportOwnProfile(source, first));
    // Where SaveOwnProfile refuses a name already taken, an import finds a free file name by
    // adding a number.
    ASSERT_TRUE(ImportOwnProfile(source, second));
    EXPECT_EQ(first, Folder() + QStringLiteral("Shared_web.xml"));
    EXPECT_EQ(second, Folder() + QStringLiteral("Shared_web-2.xml"));
    TProfile imported;
    ASSERT_TRUE(imported.LoadFromFile(first));
    // Dump includes the name, so this also shows that the first copy keeps the name "Shared web".
    EXPECT_EQ(Dump(imported), Dump(shared));

    // A refused one says which parameter, and nothing is kept.
    QString refusedPath;
    const TResult refused = ImportOwnProfile(WriteRefused(home_), refusedPath);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Failure().Kind, TFailureKind::Refused);
    EXPECT_TRUE(refused.Failure().Why.startsWith(QStringLiteral("b: ")))
        << refused.Failure().Why.toStdString();
    EXPECT_TRUE(refusedPath.isEmpty());
    // Still the two files of the imports above; the refused one left nothing behind, not even a
    // partial file.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files).size(), 2);

    // Not a profile at all; not a file.
    const QString text = home_.File("notes.xml");
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    // Well-formed XML, but without the contents of a profile. It has to be told apart from the
    // folder tried next, which isn't a regular file at all.
    notes.write("<Profile><Main/></Profile>");
    // Closing writes out the buffered text, so the import below sees the whole file.
    notes.close();
    QString none;
    EXPECT_EQ(ImportOwnProfile(text, none).Failure().Kind, TFailureKind::SourceUnreadable);
    EXPECT_EQ(ImportOwnProfile(home_.Path(), none).Failure().Kind, TFailureKind::SourceNotRegular);
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files).size(), 2);
}

TEST_F(OwnProfilesTest, ExportWritesAnywhereAndDeleteTouchesOnlyOwnProfiles) {
    const QString target = home_.File("Desktop/mine.xml");
    // The folder is made beforehand because an export doesn't create one, as the failing export
    // below shows.
    ASSERT_TRUE(QDir().mkpath(home_.File("Desktop")));
    const TProfile avi = Shipped("AVI_MPEG4_MP3.xml");
    ASSERT_TRUE(ExportProfile(avi, target));
    TProfile exported;
    ASSERT_TRUE(exported.LoadFromFile(target));
    EXPECT_EQ(Dump(exported), Dump(avi));
    EXPECT_FALSE(ExportProfile(avi, home_.File("no/such/folder/x.xml")));

    // Neither a shipped profile nor an exported copy is an own profile.
    EXPECT_FALSE(DeleteOwnProfile(kShipped + QStringLiteral("AVI_MPEG4_MP3.xml")));
    EXPECT_FALSE(DeleteOwnProfile(target));
    // Starts with the own folder but climbs out of it, to .local/share/x.xml in the home.
    // Comparing only the beginning of the path would take it for an own profile.
    EXPECT_FALSE(DeleteOwnProfile(Folder() + QStringLiteral("../profiles/../../x.xml")));
    // The refusals alone don't prove that nothing was removed, so both files are looked for.
    EXPECT_TRUE(QFileInfo::exists(kShipped + QStringLiteral("AVI_MPEG4_MP3.xml")));
    EXPECT_TRUE(QFileInfo::exists(target));

    QString path;
    ASSERT_TRUE(SaveOwnProfile(avi, QStringLiteral("Old AVI"), {}, false, path));
    ASSERT_TRUE(DeleteOwnProfile(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    TProfileDeploy deploy;
    AddOwnProfiles(deploy);
    // With the last own profile gone, no empty category is added either.
    EXPECT_TRUE(deploy.Categories.empty());
}

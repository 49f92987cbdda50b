/*
 * Checks how an output file gets its name and its bytes. Reserve picks a free numbered name and
 * puts a marked temporary file in the same folder, the caller writes through TemporaryPath, and
 * Commit gives the finished file its final name. Discard, or destroying the object uncommitted,
 * removes the temporary file instead. The tests also cover what other parties do in the same
 * folder: existing files, running jobs, killed jobs and threads competing for one name.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <memory>
#include <thread>
#include <vector>

#include "core/OutputFile.h"
#include "support/ProgramJob.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Hidden brings in names that start with a dot, such as .reelcast~notes.txt, which QDir would
// otherwise leave out, so a forgotten temporary file cannot go unnoticed. Sorting by name gives a
// fixed order to compare with.
QStringList Entries(const TempDir& dir) {
    return QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Truncating rewrites the file in place, so the extended attribute that Reserve put on a temporary
// file stays on it. ASSERT_TRUE leaves only this helper when the open fails; the calling test goes
// on.
void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

// Number 0 leaves the path as it is. Other numbers go before the last dot of the file name, so
// clip.part.mp4 becomes clip.part_1.mp4. A dot in a folder name does not count: /a.b/noext has no
// extension and gets _1 at its end.
TEST(OutputFileTest, NumberedNames) {
    EXPECT_EQ(NumberedName("/a/clip.mp4", 0), "/a/clip.mp4");
    EXPECT_EQ(NumberedName("/a/clip.mp4", 2), "/a/clip_2.mp4");
    EXPECT_EQ(NumberedName("/a.b/noext", 1), "/a.b/noext_1");
    EXPECT_EQ(NumberedName("/a/clip.part.mp4", 1), "/a/clip.part_1.mp4");
}

// The final name appears only by Commit, complete, and never in place of an existing file.
TEST(OutputFileTest, TheFinalNameAppearsOnlyWhenCommittedAndReplacesNothing) {
    struct Case {
        QStringList existing;
        QString expected;
    };
    // The lowest free number wins. With clip.mp4 and clip_1.mp4 present the result is clip_2.mp4,
    // while clip_1.mp4 alone leaves the plain name free.
    const Case cases[] = {
        {{}, "clip.mp4"},
        {{"clip.mp4"}, "clip_1.mp4"},
        {{"clip.mp4", "clip_1.mp4"}, "clip_2.mp4"},
        {{"clip_1.mp4"}, "clip.mp4"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const QString& name : c.existing)
            Write(dir.File(name), "theirs");
        TOutputFile out;
        ASSERT_TRUE(out.Reserve(dir.File("clip.mp4"))) << out.Error();
        EXPECT_EQ(out.FinalPath(), dir.File(c.expected));
        // The reservation must not create the final name, or a half-written file could be mistaken
        // for a finished one.
        EXPECT_FALSE(QFileInfo::exists(dir.File(c.expected)));
        EXPECT_TRUE(out.TemporaryPath().endsWith(".mp4"));  // the extension is kept
        // IsTemporaryName is given the bare file name, without its folder.
        EXPECT_TRUE(IsTemporaryName(QFileInfo(out.TemporaryPath()).fileName()));
        Write(out.TemporaryPath(), "ours");
        ASSERT_TRUE(out.Commit()) << out.Error();
        EXPECT_EQ(TempDir::Read(dir.File(c.expected)), "ours");
        for (const QString& name : c.existing)
            EXPECT_EQ(TempDir::Read(dir.File(name)), "theirs") << name.toStdString();
        EXPECT_EQ(Entries(dir).size(), c.existing.size() + 1);  // no temporary file left
    }
}

TEST(OutputFileTest, ANameTakenWhileWritingMovesTheOutputOn) {
    TempDir dir;
    TOutputFile out;
    ASSERT_TRUE(out.Reserve(dir.File("clip.mp4")));
    Write(out.TemporaryPath(), "ours");
    Write(dir.File("clip.mp4"), "another program's");
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(out.FinalPath(), dir.File("clip_1.mp4"));
    EXPECT_EQ(TempDir::Read(dir.File("clip.mp4")), "another program's");
    EXPECT_EQ(TempDir::Read(dir.File("clip_1.mp4")), "ours");
}

// The first block ends with Discard, the second lets the destructor run on an output that was
// neither committed nor discarded. Both must leave the folder empty.
TEST(OutputFileTest, DiscardedAndAbandonedOutputsLeaveNothing) {
    TempDir dir;
    {
        TOutputFile out;
        ASSERT_TRUE(out.Reserve(dir.File("a.mp4")));
        Write(out.TemporaryPath(), "half");
        out.Discard();
        EXPECT_FALSE(QFileInfo::exists(out.TemporaryPath()));
    }
    {
        TOutputFile out;
        ASSERT_TRUE(out.Reserve(dir.File("b.mp4")));
        Write(out.TemporaryPath(), "half");
    }
    EXPECT_TRUE(Entries(dir).isEmpty()) << Entries(dir).join(' ').toStdString();
}

// A running job's temporary file is never taken or removed; a dead one's is. A file the program
// did not make is never removed, whatever its name.
TEST(OutputFileTest, LiveReservationsAndUsersFilesAreKeptAndStaleOnesCleared) {
    TempDir dir;
    // Stands for a job that died while writing clip.mp4. The assertion after it makes sure the
    // leftover sits at the very path a new reservation of clip.mp4 would want.
    const QString leftover = KilledJobLeftover(dir.File("clip.mp4"), "a killed job's half file");
    ASSERT_EQ(leftover, TemporaryNameFor(dir.File("clip.mp4")));
    ProgramJob live(dir.File("other.mp4"), "being written");
    ASSERT_EQ(live.TemporaryPath(), TemporaryNameFor(dir.File("other.mp4")));
    // Two files of the user: one merely resembles the program's names, the other has exactly the
    // temporary name for mine.mp4. The name alone therefore cannot decide what may be removed.
    const QString users = dir.Write(".reelcast~notes.txt", "the user's own");
    const QString usersLikeOurs =
        dir.Write(QFileInfo(TemporaryNameFor(dir.File("mine.mp4"))).fileName(), "the user's too");

    // The result is the number of files removed. Of the four in the folder only the dead job's
    // goes; the live job's and the user's two stay.
    EXPECT_EQ(RemoveStaleTemporaries(dir.Path()), 1);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(TempDir::Read(live.TemporaryPath()), "being written");
    EXPECT_EQ(TempDir::Read(users), "the user's own");
    EXPECT_EQ(TempDir::Read(usersLikeOurs), "the user's too");

    TOutputFile next;
    ASSERT_TRUE(next.Reserve(dir.File("other.mp4")));
    EXPECT_EQ(next.FinalPath(), dir.File("other_1.mp4"));  // the live one's name is its own
    next.Discard();
    TOutputFile beside;
    ASSERT_TRUE(beside.Reserve(dir.File("mine.mp4")));
    EXPECT_EQ(beside.FinalPath(), dir.File("mine_1.mp4"));  // the user's file keeps its name
    beside.Discard();

    // From here the job's temporary file for other.mp4 is stale too, which is the one the last
    // RemoveStaleTemporaries counts.
    live.Kill();
    ASSERT_EQ(KilledJobLeftover(dir.File("clip.mp4"), "again"), leftover);
    TOutputFile same;  // stale once more, found by the reservation itself
    // Reserve takes over the stale temporary file on its own, with no cleaning call before it. Had
    // it been treated as taken, the result would be clip_1.mp4.
    ASSERT_TRUE(same.Reserve(dir.File("clip.mp4")));
    EXPECT_EQ(same.FinalPath(), dir.File("clip.mp4"));
    same.Discard();
    EXPECT_EQ(RemoveStaleTemporaries(dir.Path()), 1);  // the killed one's
    EXPECT_EQ(Entries(dir),
              (QStringList{QFileInfo(usersLikeOurs).fileName(), ".reelcast~notes.txt"}));
    EXPECT_EQ(TempDir::Read(usersLikeOurs), "the user's too");
}

// The mark that tells the program's temporary file from a user's goes with the commit.
TEST(OutputFileTest, TheFinalFileCarriesNoMark) {
    TempDir dir;
    TOutputFile out;
    ASSERT_TRUE(out.Reserve(dir.File("clip.mp4")));
    // getxattr is a system call and wants the path in the file system's own bytes, not a QString.
    const QByteArray temporary = QFile::encodeName(out.TemporaryPath());
    // With a null buffer of size 0 getxattr returns the length of the value, so a result above 0
    // shows that the mark is there as soon as the name is reserved.
    EXPECT_GT(::getxattr(temporary.constData(), "user.reelcast.unfinished", nullptr, 0), 0);
    Write(out.TemporaryPath(), "ours");
    ASSERT_TRUE(out.Commit());
    const QByteArray final = QFile::encodeName(out.FinalPath());
    EXPECT_LT(::getxattr(final.constData(), "user.reelcast.unfinished", nullptr, 0), 0);
    // ENODATA means that the file exists without this attribute. A missing file would give ENOENT,
    // and a file system without such attributes ENOTSUP, so neither can pass for a removed mark.
    EXPECT_EQ(errno, ENODATA);
}

TEST(OutputFileTest, ParallelJobsNeverShareAName) {
    TempDir dir;
    constexpr int kJobs = 8;
    // Sized before the threads start, so each thread fills its own slot and the vector never moves
    // its elements; no lock is needed.
    std::vector<std::unique_ptr<TOutputFile>> outs(kJobs);
    std::vector<std::thread> threads;
    for (int i = 0; i < kJobs; ++i)
        threads.emplace_back([&, i] {
            outs[i] = std::make_unique<TOutputFile>();
            // A failed reservation is not reported here. It shows after the join, where Committed
            // is false and the error is printed.
            if (outs[i]->Reserve(dir.File("clip.mp4"))) {
                QFile f(outs[i]->TemporaryPath());
                if (f.open(QIODevice::WriteOnly))
                    f.write(QByteArray::number(i));
                // QFile buffers its writes, and f would otherwise be closed only after Commit.
                // Closing first puts the digit into the file before it gets its final name.
                f.close();
                EXPECT_TRUE(outs[i]->Commit());
            }
        });
    for (std::thread& t : threads)
        t.join();
    QSet<QString> names;
    QSet<QByteArray> contents;
    for (const auto& out : outs) {
        ASSERT_TRUE(out->Committed()) << out->Error();
        names << out->FinalPath();
        contents << TempDir::Read(out->FinalPath());
    }
    // Eight different names show that no name was given twice, eight different contents that no
    // job overwrote another, and eight entries that no temporary file stayed behind.
    EXPECT_EQ(names.size(), kJobs);
    EXPECT_EQ(contents.size(), kJobs);
    EXPECT_EQ(Entries(dir).size(), kJobs);
}

TEST(OutputFileTest, NamesTooLongForTheFileSystem) {
    TempDir dir;
    TOutputFile tooLong;
    // The name is 300 + 4 = 304 bytes, above the 255 that Linux file systems commonly allow.
    // Reserve fails with the system's own error code.
    EXPECT_FALSE(tooLong.Reserve(dir.File(QString(300, 'n') + ".mp4")));
    EXPECT_EQ(tooLong.Error(), ENAMETOOLONG);
    // A name that fits, though its temporary one with the prefix would not.
    const QString longest = dir.File(QString(250, 'n') + ".mp4");
    TOutputFile fits;
    // This name has 250 + 4 = 254 bytes, so it is valid for the user and must not be refused
    // because of the program's own prefix.
    ASSERT_TRUE(fits.Reserve(longest)) << fits.Error();
    Write(fits.TemporaryPath(), "ours");
    ASSERT_TRUE(fits.Commit()) << fits.Error();
    EXPECT_EQ(TempDir::Read(longest), "ours");
}

// The folder is made with its parents right before the name is taken; a folder that cannot be
// made (a file in its way) fails the reservation and says which folder it was.
TEST(OutputFileTest, MakesAMissingFolderOrSaysWhichOneCannotBeMade) {
    TempDir dir;
    TOutputFile out;
    ASSERT_TRUE(out.Reserve(dir.File("no/such/folder/clip.mp4")));
    EXPECT_TRUE(QFileInfo(dir.File("no/such/folder")).isDir());
    EXPECT_FALSE(out.FolderFailed());

    dir.Write("taken", "x");
    TOutputFile blocked;
    EXPECT_FALSE(blocked.Reserve(dir.File("taken/sub/clip.mp4")));
    EXPECT_TRUE(blocked.FolderFailed());
    // The file "taken" stands where a folder is needed, hence ENOTDIR. Folder gives the whole
    // folder that was asked for, with its closing slash, not the part that is in the way.
    EXPECT_EQ(blocked.Error(), ENOTDIR);
    EXPECT_EQ(blocked.Folder(), dir.File("taken/sub/"));
    EXPECT_FALSE(QFileInfo::exists(dir.File("taken/sub")));
}

// The kept task list: every field of every kind of task goes through the file and comes back, a
// record with a value out of its range is left out, a task whose source has gone is kept and
// marked, and a file that is not a list this program can read is set aside.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "core/SmallFile.h"
#include "engine/TaskFactory.h"
#include "engine/TaskLimits.h"
#include "engine/TaskListFile.h"
#include "profiles/ProfileRules.h"
#include "support/Media.h"
#include "support/QtPrint.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// The trailing slash matters, because file names are appended to this directly.
// REELCAST_PROGRAM_DIR has to expand to a plain string literal, or QStringLiteral will not take
// it.
QString ProfileFolder() {
    return QStringLiteral(REELCAST_PROGRAM_DIR) + QStringLiteral("/profiles/");
}

// GoogleTest builds a fresh object of this class for each test, so each has a temporary folder of
// its own and the names given to Source need only differ within one test.
class TaskListFileTest : public ::testing::Test {
  protected:
    // The one folder serves twice: it is the place reading_ accepts profiles from and the place
    // profile_ is loaded from. If the two differed, the records written here would name a profile
    // outside the permitted folders and be left out. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override {
        reading_.ProfileFolders = {ProfileFolder()};
        ASSERT_TRUE(profile_.LoadFromFile(ProfileFolder() + QStringLiteral("AVI_MPEG4_MP3.xml")));
    }
    // A copy of a fixture under a name of the test's own, so that it can go away.
    QString Source(const char* fixture, const char* name) const {
        // QFile::copy does not overwrite, so asking twice for one name in the same test fails the
        // expectation below. It is an EXPECT because GoogleTest's ASSERT macros can only be used
        // in functions that return void.
        const QString path = dir_.File(QString::fromLatin1(name));
        EXPECT_TRUE(QFile::copy(Fixture(QString::fromLatin1(fixture)), path));
        return path;
    }
    std::unique_ptr<TVideoConvertTask> Read(const QString& file) const {
        // The source is really opened and read here, so the fixture has to be a media file the
        // built-in decoding can handle.
        TReadSource read = ReadSource(file, TUsingDecodingMode::BuiltInOnly);
        EXPECT_TRUE(read.Task) << file.toStdString();
        // A failed read is reported by the expectation above and gives the caller a null pointer;
        // this check only keeps the helper itself from following it.
        if (read.Task)
            read.Task->ApplyProfile(profile_);
        // The task is a member of a local, which is not moved from implicitly on return, and a
        // unique_ptr cannot be copied, so the move has to be written out.
        return std::move(read.Task);
    }
    // A one-file task with something other than the default in each of its fields.
    std::unique_ptr<TVideoConvertTask> EditedTask(const QString& file) const {
        // It starts from a task as read, then changes the fields one by one. Several tests lean on
        // these exact values: the missing-key test on the title, crop and author, the gone-source
        // test on the crop and the two segments. A field added to the task belongs here too, with
        // a value that is not its default.
        std::unique_ptr<TVideoConvertTask> task = Read(file);
        task->Checked = false;
        task->OutputFile = dir_.File("out/edited.avi");
        task->OwnOutputFolder = true;
        // Four different numbers, so that two sides swapped on the way through the file would
        // show.
        task->Crop = {8, 4, 12, 6};
        task->ZoomMode = TZoomMode::PanAndScan;
        task->Deinterlace = TDeinterlace::On;
        // The accented letter shows whether text keeps its encoding through the JSON bytes.
        task->Title = QStringLiteral("A title \u00e9");
        task->Author = QStringLiteral("Someone");
        task->Year = QStringLiteral("2026");
        task->Rights = QStringLiteral("(c)");
        // A line break has to be escaped inside a JSON string, so this value checks that it comes
        // back as one character and not as two.
        task->Comment = QStringLiteral("two\nlines");
        task->KeepSourceTags = false;
        // 24.5, like the 1.5 of the segment below, has an exact binary form, so the comparisons
        // after the round trip can ask for equality and need no tolerance.
        task->TargetSize = 24.5;
        TSplitInfo& split = task->SplitInfo;
        split.SplitMode = TSplitMode::Manual;
        // The three values are the check mark, the start and the end. Each segment has -1 for one
        // of its bounds, which must be accepted and kept, although a start of -5 gets a record
        // left out in the range test.
        split.Segments.push_back(std::make_unique<TSplitSegment>(TSplitSegment{true, -1, 1.5}));
        split.Segments.push_back(std::make_unique<TSplitSegment>(TSplitSegment{false, 2, -1}));
        split.SplitSizeMB = 100;
        split.SplitTime = 30;
        split.WholeOne = true;
        // An empty text is the answer for a value that was taken. 777 is within the rules for this
        // key; the range test later puts 99999999 under the same key to have it refused.
        EXPECT_EQ(SetProfileValue(task->Profile, QStringLiteral("b"), QStringLiteral("777")), "");
        // The task was read with built-in decoding, so this choice differs from how it was opened
        // and has to come out of the record.
        EXPECT_TRUE(task->VideoInfo.SetDecoderKind(TDecoderKind::DirectShow));
        return task;
    }
    // Goes through the bytes in memory only; the tests at the end cover the file on disk.
    TTaskList RoundTrip(const std::vector<std::unique_ptr<TConvertTaskBase>>& tasks) const {
        return TaskListFromBytes(TaskListBytes(tasks), reading_);
    }
    // The list's bytes with the first task's record changed.
    QByteArray WithFirstRecord(const std::vector<std::unique_ptr<TConvertTaskBase>>& tasks,
                               const std::function<void(QJsonObject&)>& change) const {
        // Qt's toObject and toArray hand out copies, so a change to the record alone would be
        // lost. It is put back level by level: record into array, array into list, list into
        // bytes. The list must hold at least one task, since records[0] is read without a check.
        QJsonObject list = QJsonDocument::fromJson(TaskListBytes(tasks)).object();
        QJsonArray records = list[QStringLiteral("tasks")].toArray();
        QJsonObject first = records[0].toObject();
        change(first);
        records[0] = first;
        list[QStringLiteral("tasks")] = records;
        return QJsonDocument(list).toJson();
    }

    // The copied sources live here, and the tasks name them by full path, so the folder has to
    // outlast each reading of a list in the test.
    TempDir dir_;
    TProfile profile_;
    TRecordReading reading_;
};

// Three tasks cover the kinds between them: one edited file, one with chosen streams, and a merge
// with two items of its own. They are compared first as a whole by their bytes and then field by
// field.
TEST_F(TaskListFileTest, EveryFieldOfEveryKindOfTaskComesBack) {
    std::vector<std::unique_ptr<TConvertTaskBase>> tasks;
    tasks.push_back(EditedTask(Source("clip.avi", "one.avi")));
    std::unique_ptr<TVideoConvertTask> streams = Read(Source("twoaudio.mkv", "two.mkv"));
    // Stream 1 is chosen below and counts from 0, so the file needs at least two audio streams for
    // the choice to mean anything.
    ASSERT_GE(streams->VideoInfo.audioCount, 2);
    streams->AudioStream = 1;
    streams->SoundTracks = TSoundTracks::Ticked;
    // Deliberately not in ascending order: a reader that sorted the tracks or kept them as a set
    // would give {0, 1} and fail.
    streams->TickedSoundTracks = {1, 0};
    streams->Subtitles = TSubtitles::All;
    tasks.push_back(std::move(streams));
    std::vector<std::unique_ptr<TVideoConvertTask>> items;
    items.push_back(Read(Source("clip.avi", "first.avi")));
    items.push_back(Read(Source("clip.mkv", "second.mkv")));
    // Only the second item is changed, so settings that were lost or given to the wrong item show
    // up in the checks on ItemAt(1).
    items[1]->Checked = false;
    items[1]->Crop = {2, 2, 2, 2};
    // The merge takes the items over, and the vector must not be used after this line.
    auto merge = std::make_unique<TVideoMergeTask>(profile_, std::move(items));
    merge->OutputFile = dir_.File("out/merged.avi");
    merge->Title = QStringLiteral("Merged");
    tasks.push_back(std::move(merge));

    const TTaskList back = RoundTrip(tasks);
    ASSERT_EQ(back.State, TTaskListState::Read);
    EXPECT_EQ(back.LeftOut, 0);
    EXPECT_EQ(back.SourcesGone, 0);
    // An ASSERT, because the lines below index all three tasks and would read past the end if one
    // were missing.
    ASSERT_EQ(back.Tasks.size(), 3u);
    // The file says the same of the tasks that came back as of those that went in.
    EXPECT_EQ(TaskListBytes(back.Tasks), TaskListBytes(tasks));

    // The byte comparison covers fields not named below, such as the year and the rights, but it
    // would also pass if a field were neither written nor read. The checks by name close that gap.
    // The cast tells whether the record came back as the right kind of task.
    const auto* edited = dynamic_cast<const TVideoConvertTask*>(back.Tasks[0].get());
    ASSERT_TRUE(edited);
    EXPECT_FALSE(edited->Checked);
    EXPECT_EQ(edited->SourceFile, dir_.File("one.avi"));
    EXPECT_EQ(edited->OutputFile, dir_.File("out/edited.avi"));
    EXPECT_TRUE(edited->OwnOutputFolder);
    EXPECT_EQ(edited->Crop, (TEdges{8, 4, 12, 6}));
    EXPECT_EQ(edited->ZoomMode, TZoomMode::PanAndScan);
    EXPECT_EQ(edited->Deinterlace, TDeinterlace::On);
    EXPECT_EQ(edited->Title, QStringLiteral("A title \u00e9"));
    EXPECT_EQ(edited->Comment, "two\nlines");
    EXPECT_FALSE(edited->KeepSourceTags);
    EXPECT_EQ(edited->TargetSize, 24.5);
    ASSERT_EQ(edited->SplitInfo.Segments.size(), 2u);
    EXPECT_EQ(edited->SplitInfo.Segments[0]->EndTime, 1.5);
    EXPECT_FALSE(edited->SplitInfo.Segments[1]->Checked);
    EXPECT_EQ(edited->SplitInfo.Segments[1]->StartTime, 2);
    EXPECT_EQ(edited->SplitInfo.SplitSizeMB, 100);
    EXPECT_TRUE(edited->SplitInfo.WholeOne);
    EXPECT_EQ(ProfileText(edited->Profile, "b"), "777");
    EXPECT_EQ(edited->Profile.Name, profile_.Name);
    EXPECT_EQ(edited->VideoInfo.decoderKind, TDecoderKind::DirectShow);
    EXPECT_TRUE(edited->VideoInfo.ok);
    // With its source in place a task comes back with no outcome, unlike the one in the
    // gone-source test, which is marked as failed.
    EXPECT_EQ(edited->Outcome.Kind, TOutcomeKind::None);

    const auto* second = dynamic_cast<const TVideoConvertTask*>(back.Tasks[1].get());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->AudioStream, 1);
    EXPECT_EQ(second->SoundTracks, TSoundTracks::Ticked);
    EXPECT_EQ(second->TickedSoundTracks, (std::vector<int>{1, 0}));
    EXPECT_EQ(second->Subtitles, TSubtitles::All);
    // The first task never had its subtitles set, so this shows that the second task's choice
    // stays with its own record.
    EXPECT_EQ(dynamic_cast<const TVideoConvertTask*>(back.Tasks[0].get())->Subtitles,
              TSubtitles::None);

    const auto* merged = dynamic_cast<const TVideoMergeTask*>(back.Tasks[2].get());
    ASSERT_TRUE(merged);
    // The count is settled before ItemAt(1) is called, and the order of the items is checked
    // through the second one's source.
    ASSERT_EQ(merged->ItemCount(), 2);
    EXPECT_EQ(merged->ItemAt(1)->SourceFile, dir_.File("second.mkv"));
    EXPECT_FALSE(merged->ItemAt(1)->Checked);
    EXPECT_EQ(merged->ItemAt(1)->Crop, (TEdges{2, 2, 2, 2}));
    EXPECT_EQ(merged->Title, "Merged");
    EXPECT_GT(merged->SourceDuration(), 0);
}

// A list with unknown or missing keys must still be read. Both changes go into one record, which
// must come back and not be left out.
TEST_F(TaskListFileTest, KeysItDoesNotKnowAreIgnoredAndMissingOnesKeepTheirDefaults) {
    std::vector<std::unique_ptr<TConvertTaskBase>> tasks;
    tasks.push_back(EditedTask(Source("clip.avi", "one.avi")));
    const QByteArray bytes = WithFirstRecord(tasks, [](QJsonObject& record) {
        // The value is an array and not a plain number or text, so skipping an unknown key must
        // not depend on its type.
        record[QStringLiteral("aFieldOfLater")] = QJsonArray{1, 2};
        // EditedTask gave both the title and the crop values that are not defaults, so the empty
        // title and the zero edges below can only come from the keys being absent.
        record.remove(QStringLiteral("title"));
        record.remove(QStringLiteral("crop"));
    });
    const TTaskList back = TaskListFromBytes(bytes, reading_);
    ASSERT_EQ(back.Tasks.size(), 1u);
    EXPECT_EQ(back.Tasks[0]->Title, "");
    EXPECT_EQ(back.Tasks[0]->Crop, TEdges{});
    // A neighbouring field shows that the rest of the same record was still read.
    EXPECT_EQ(back.Tasks[0]->Author, "Someone");
}

// One bad value costs the whole record but no other record, and the list as a whole still counts
// as read. The table pairs a label, printed on failure, with a change to the first record.
TEST_F(TaskListFileTest, ARecordWithAValueOutOfItsRangeIsLeftOut) {
    // WithFirstRecord writes the tasks out afresh for each case, so a change never carries over to
    // the next and each record has just one thing wrong with it.
    const struct {
        const char* what;
        std::function<void(QJsonObject&)> change;
    } cases[] = {
        {"a negative crop",
         [](QJsonObject& r) {
             r["crop"] = QJsonArray{-1, 0, 0, 0};
         }},
        {"a crop of three sides",
         [](QJsonObject& r) {
             r["crop"] = QJsonArray{1, 0, 0};
         }},
        {"a crop beyond any picture",
         [](QJsonObject& r) {
             // 1e9 still fits a 32-bit int, whose top is 2147483647, so it has to be refused for
             // its size and not because a conversion overflowed.
             r["crop"] = QJsonArray{1e9, 0, 0, 0};
         }},
        {"a zoom mode that is none", [](QJsonObject& r) { r["zoom"] = 9; }},
        {"a deinterlacing in words", [](QJsonObject& r) { r["deinterlace"] = "on"; }},
        {"a check mark in words", [](QJsonObject& r) { r["checked"] = "yes"; }},
        {"a title of a megabyte", [](QJsonObject& r) { r["title"] = QString(1 << 20, u'x'); }},
        {"a relative output", [](QJsonObject& r) { r["output"] = "out.avi"; }},
        {"no source", [](QJsonObject& r) { r.remove("source"); }},
        {"a stream that no file has", [](QJsonObject& r) { r["audioStream"] = 99; }},
        {"a decoder that is none", [](QJsonObject& r) { r["decoder"] = 2; }},
        {"a kind that is none", [](QJsonObject& r) { r["kind"] = "folder"; }},
        {"a merge without items", [](QJsonObject& r) { r["kind"] = "merge"; }},
        {"a segment starting before the file",
         [](QJsonObject& r) {
             // The split is an object inside the record and comes out as a copy, so it has to be
             // stored back after the change; the cases below do the same.
             QJsonObject split = r["split"].toObject();
             split["segments"] = QJsonArray{QJsonObject{{"start", -5}}};
             r["split"] = split;
         }},
        {"more segments than a task may have",
         [](QJsonObject& r) {
             QJsonObject split = r["split"].toObject();
             QJsonArray segments;
             // The <= makes one segment more than kMostPieces. The starts count up from 0, so none
             // is negative and only their number is wrong.
             for (int i = 0; i <= kMostPieces; ++i)
                 segments.append(QJsonObject{{"start", i}});
             split["segments"] = segments;
             r["split"] = split;
         }},
        {"a split size of none",
         [](QJsonObject& r) {
             // The edited task has 100 here, which the first test shows coming back; 0 would leave
             // a piece with no size.
             QJsonObject split = r["split"].toObject();
             split["sizeMB"] = 0;
             r["split"] = split;
         }},
        {"a profile outside the profile folders",
         [](QJsonObject& r) {
             // An absolute path to a file that exists on Unix systems but does not lie under
             // reading_.ProfileFolders, so being readable is not enough for a profile to be
             // accepted.
             QJsonObject profile = r["profile"].toObject();
             profile["file"] = "/etc/passwd";
             r["profile"] = profile;
         }},
        {"a profile value the rules refuse",
         [](QJsonObject& r) {
             // Two levels down, so both the values and the profile have to be put back. The key is
             // the one EditedTask set to 777, which is accepted, so here the number alone makes
             // the difference.
             QJsonObject profile = r["profile"].toObject();
             QJsonObject values = profile["values"].toObject();
             values["b"] = "99999999";
             profile["values"] = values;
             r["profile"] = profile;
         }},
        {"no profile", [](QJsonObject& r) { r.remove("profile"); }},
    };
    // Only the first task is changed; the second is there to show that its neighbour's fault does
    // not touch it.
    std::vector<std::unique_ptr<TConvertTaskBase>> tasks;
    tasks.push_back(EditedTask(Source("clip.avi", "one.avi")));
    tasks.push_back(Read(Source("clip.mkv", "two.mkv")));
    for (const auto& c : cases) {
        const TTaskList back = TaskListFromBytes(WithFirstRecord(tasks, c.change), reading_);
        // A record left out is counted in LeftOut and does not turn the list into a damaged one,
        // which would have the whole file set aside.
        EXPECT_EQ(back.State, TTaskListState::Read) << c.what;
        EXPECT_EQ(back.LeftOut, 1) << c.what;
        // The others come back all the same.
        ASSERT_EQ(back.Tasks.size(), 1u) << c.what;
        // The first task has a title given by EditedTask, so the title tells which of the two
        // survived.
        EXPECT_EQ(back.Tasks[0]->Title, tasks[1]->Title) << c.what;
    }
}

// The same bytes are read twice, once without the source and once with it back in place, so the
// only difference between the two results is the file on disk.
TEST_F(TaskListFileTest, ATaskWhoseSourceHasGoneIsKeptAsItWasAndMarked) {
    const QString source = Source("clip.avi", "gone.avi");
    std::vector<std::unique_ptr<TConvertTaskBase>> tasks;
    tasks.push_back(EditedTask(source));
    // Taken while the source still exists. Later the list with the marked task must give exactly
    // these bytes again, so the mark of a missing source must not change what is kept.
    const QByteArray bytes = TaskListBytes(tasks);
    ASSERT_TRUE(QFile::remove(source));

    const TTaskList back = TaskListFromBytes(bytes, reading_);
    ASSERT_EQ(back.Tasks.size(), 1u);
    EXPECT_EQ(back.SourcesGone, 1);
    const TConvertTaskBase& task = *back.Tasks[0];
    // The mark is put on at reading: the task went in with no outcome and comes out failed, with
    // SourceGoneWords() as its reason, while its settings stay.
    EXPECT_EQ(task.Outcome.Kind, TOutcomeKind::Failed);
    EXPECT_EQ(task.Outcome.Reason, SourceGoneWords());
    EXPECT_EQ(task.Crop, (TEdges{8, 4, 12, 6}));
    EXPECT_EQ(task.SplitInfo.Segments.size(), 2u);
    // Kept again as it was, for the day the source comes back.
    EXPECT_EQ(TaskListBytes(back.Tasks), bytes);

    // Put back under the same path, since that path is what the record names.
    ASSERT_TRUE(QFile::copy(Fixture("clip.avi"), source));
    const TTaskList again = TaskListFromBytes(bytes, reading_);
    ASSERT_EQ(again.Tasks.size(), 1u);
    EXPECT_EQ(again.SourcesGone, 0);
    EXPECT_EQ(again.Tasks[0]->Outcome.Kind, TOutcomeKind::None);
}

// Only a task that is both converted and unchecked leaves the list. Here a.avi is both and goes,
// b.avi is converted but still checked and stays, and c.avi failed and stays, so three tasks
// become two.
TEST_F(TaskListFileTest, ATaskConvertedLeavesTheListAsItLeavesTheCheckedOnes) {
    std::vector<std::unique_ptr<TConvertTaskBase>> tasks;
    for (const char* name : {"a.avi", "b.avi", "c.avi"})
        tasks.push_back(Read(Source("clip.avi", name)));
    tasks[0]->Outcome.Kind = TOutcomeKind::Converted;
    tasks[0]->Checked = false;
    tasks[1]->Outcome.Kind = TOutcomeKind::Converted;  // checked again to be converted again
    tasks[2]->Outcome.Kind = TOutcomeKind::Failed;
    const TTaskList back = RoundTrip(tasks);
    ASSERT_EQ(back.Tasks.size(), 2u);
    // The cast is to a reference, which throws if the task is of another kind, so a wrong kind
    // fails the test at once.
    EXPECT_EQ(dynamic_cast<const TVideoConvertTask&>(*back.Tasks[0]).SourceFile,
              dir_.File("b.avi"));
    EXPECT_EQ(dynamic_cast<const TVideoConvertTask&>(*back.Tasks[1]).SourceFile,
              dir_.File("c.avi"));
}

// Each case puts something else at the path of the list. It must be moved to a new name beside it,
// not deleted, and the state must say what was wrong. The FIFO has to be told by its type before
// it is opened, because opening one for reading waits until somebody opens it for writing.
TEST_F(TaskListFileTest, AFileThatIsNoListOfOursIsSetAsideAndTheLinkedFileLeftAlone) {
    const QString good = dir_.Write("elsewhere.txt", "not to be touched");
    std::vector<std::unique_ptr<TConvertTaskBase>> none;
    const QByteArray later = TaskListBytes(none).replace("\"version\": 1", "\"version\": 2");
    // The replacement relies on how the writer spaces its JSON. If that changed, nothing would be
    // replaced and the later-version case would be given a perfectly good list, so this stops the
    // test first.
    ASSERT_NE(later, TaskListBytes(none));
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
        TTaskListState state;
    } cases[] = {
        {"cut short",
         [](const QString& p) {
             // The file is closed, and so flushed, when f goes out of scope at the end of the
             // lambda, which is before the list is read.
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("{\"kind\": \"Reelcast task list\", \"vers");
         },
         TTaskListState::Damaged},
        {"an array",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[]");
         },
         TTaskListState::Damaged},
        {"another program's",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("{\"version\": 1, \"tasks\": []}");
         },
         TTaskListState::Damaged},
        {"tasks that are no list",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("{\"kind\": \"Reelcast task list\", \"version\": 1, \"tasks\": 3}");
         },
         TTaskListState::Damaged},
        {"of a later version",
         [&](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(later);
         },
         TTaskListState::LaterVersion},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); },
         TTaskListState::NotPlainFile},
        {"a link", [&](const QString& p) { ASSERT_TRUE(QFile::link(good, p)); },
         TTaskListState::NotPlainFile},
        {"a FIFO",
         [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         TTaskListState::NotPlainFile},
        {"larger than any list",
         [](const QString& p) {
             // Extended to 64 MiB without writing any content. The expected state is the one for
             // folders and links and not Damaged, so size is judged apart from content.
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(qint64(64) << 20));
         },
         TTaskListState::NotPlainFile},
    };
    for (const auto& c : cases) {
        // A folder for each case, so that what was set aside before cannot get in the way of the
        // next name.
        TempDir folder;
        const QString path = folder.File("tasks.json");
        c.make(path);
        const TTaskList list = ReadTaskListFile(path, reading_);
        EXPECT_EQ(list.State, c.state) << c.what;
        EXPECT_TRUE(list.Tasks.empty()) << c.what;
        // exists() follows a link and is false for one whose target is missing, so isSymLink() is
        // asked as well to be sure that nothing is left at the path.
        EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << c.what;
        ASSERT_FALSE(list.SetAsideAs.isEmpty()) << c.what;
        EXPECT_TRUE(QFileInfo(list.SetAsideAs).fileName().startsWith("tasks.set-aside-")) << c.what;
        EXPECT_TRUE(QFileInfo(list.SetAsideAs).exists() || QFileInfo(list.SetAsideAs).isSymLink())
            << c.what;
    }
    // In the link case it is the link that is renamed; the file it points to keeps its place and
    // its text.
    EXPECT_EQ(TempDir::Read(good), "not to be touched");
    // No list kept is no list: nothing is set aside.
    TempDir empty;
    const TTaskList missing = ReadTaskListFile(empty.File("tasks.json"), reading_);
    EXPECT_EQ(missing.State, TTaskListState::Missing);
    EXPECT_TRUE(missing.SetAsideAs.isEmpty());
}

// Covers three things in turn: folders made on the way, a link at the path replaced by a real
// file, and a path where no folder can be made.
TEST_F(TaskListFileTest, WritingReplacesTheFileWholeAndNeverWritesThroughALink) {
    const QString target = dir_.Write("target.txt", "the link's target");
    // Neither new nor new/folder exists yet, so the first write has to create both.
    const QString path = dir_.File("new/folder/tasks.json");
    ASSERT_TRUE(WriteTaskListFile(path, "first"));
    EXPECT_EQ(TempDir::Read(path), "first");
    // QFile::link does not replace an existing file, so the first list has to go before the link
    // can take its name.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(target, path));
    ASSERT_TRUE(WriteTaskListFile(path, "second"));
    // The path is now a plain file with the new text. Writing through the link would have left the
    // link in place and changed target.txt.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(TempDir::Read(path), "second");
    EXPECT_EQ(TempDir::Read(target), "the link's target");
    // Nothing of the writing stays beside it.
    EXPECT_EQ(QDir(dir_.File("new/folder"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"tasks.json"});
    // A folder that cannot be made says so.
    dir_.Write("file", "x");
    // A plain file already has the name that would be needed for the folder, so making the folder
    // must fail, and the result has to say so by being false.
    const TResult refused = WriteTaskListFile(dir_.File("file/tasks.json"), "third");
    EXPECT_FALSE(refused);
}

}  // namespace

// reelcast-cli as a script drives it: the JSON events, the paths on standard output, the
// summary, the dry run, the profile's keys, the scan and the progress on a terminal.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>

#include "support/CliRun.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast::test;

namespace {

// Every line of standard output as a JSON object; a line that is none fails the test.
std::vector<QJsonObject> Events(const QString& out) {
    // Blank lines are skipped. The checks are EXPECT rather than ASSERT because an ASSERT returns
    // without a value, which this non-void function cannot do. A line that does not parse
    // therefore still adds an empty object, so the positions the tests index by stay the same as
    // the lines.
    std::vector<QJsonObject> events;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        EXPECT_TRUE(document.isObject()) << line.toStdString();
        EXPECT_TRUE(document.object().contains("event")) << line.toStdString();
        events.push_back(document.object());
    }
    return events;
}

// A value that is missing or is no array gives an empty list, and an element that is no string
// gives an empty string. A wrong event thus shows up as a failed comparison in the calling test.
QStringList Strings(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& v : value.toArray())
        list << v.toString();
    return list;
}

// The name ends in .avi but the content is 4096 times the letter x, so the file exists and can be
// opened, yet holds nothing to decode. It lies in the caller's folder, which has to outlive the
// run that reads it.
QString Garbage(TempDir& dir) {
    return dir.Write("broken.avi", QByteArray(4096, 'x'));
}

}  // namespace

// A split and a file that cannot be read, event by event.
TEST(CliScriptTest, JsonEventsOfASplitAndAFailingFile) {
    // Output, sources and home are kept in separate folders, so that the broken source is not
    // mistaken for a written file.
    TempDir home, out, sources;
    const QString broken = Garbage(sources);
    // The clip lasts about 3 s, so a split every 2 s gives two pieces, 0 to 2 and 2 to 3. The
    // broken file comes last on the command line, yet its event is expected first.
    const CliRun r = RunCli({"--json", "-o", out.Path(), "--set", "preset=ultrafast",
                             "--split-time", "0:02", Fixture("clip.avi"), broken},
                            home.Path());
    // One unreadable source is enough for status 1, even though the other one converts completely.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const std::vector<QJsonObject> events = Events(r.out);
    // Four is the least that makes sense here: the failure, the start, something in between and
    // the summary. The ASSERT stops the test before the fixed indices below could run past the
    // end.
    ASSERT_GE(events.size(), 4u) << r.out.toStdString();

    // The unreadable file is named before anything converts, without a task.
    EXPECT_EQ(events[0]["event"].toString(), "failed");
    EXPECT_EQ(events[0]["file"].toString(), broken);
    EXPECT_EQ(events[0]["kind"].toString(), "source-undecodable");
    // Task numbers go to sources that can be converted. The broken file gets none, which is why
    // the clip below is task 1 of 1 and not 1 of 2.
    EXPECT_FALSE(events[0].contains("task"));
    EXPECT_FALSE(events[0]["words"].toString().isEmpty());

    const QJsonObject& start = events[1];
    ASSERT_EQ(start["event"].toString(), "start") << r.out.toStdString();
    EXPECT_EQ(start["task"].toInt(), 1);
    EXPECT_EQ(start["tasks"].toInt(), 1);
    // The event gives the absolute path of the source, whatever form the command line used, so a
    // script can match it without knowing the working directory.
    EXPECT_EQ(Strings(start["inputs"]),
              QStringList{QFileInfo(Fixture("clip.avi")).absoluteFilePath()});
    EXPECT_EQ(start["profile"].toString(), "MP4 Video (H.264 + AAC)");
    EXPECT_EQ(start["pieces"].toInt(), 2);
    // The names announced before converting are kept, to be held against the output events and
    // again against the summary.
    const QStringList planned = Strings(start["outputs"]);
    EXPECT_EQ(planned,
              (QStringList{out.File("clip_segment_1.mp4"), out.File("clip_segment_2.mp4")}));

    // Starting below zero lets a first progress of 0 percent pass the comparison.
    double lastPercent = -1;
    QStringList written;
    // Events 0 and 1 are checked above and the last one is the summary, so the loop covers what
    // lies between. Writing the bound as i + 1 avoids subtracting from an unsigned size.
    size_t i = 2;
    for (; i + 1 < events.size(); ++i) {
        const QJsonObject& e = events[i];
        const QString name = e["event"].toString();
        if (name == "progress") {
            EXPECT_EQ(e["task"].toInt(), 1);
            EXPECT_GE(e["piece"].toInt(), 1);
            EXPECT_LE(e["piece"].toInt(), 2);
            const double percent = e["percent"].toDouble();
            // The percentage belongs to the whole task and not to the piece: it may stand still
            // but must not fall back when piece 2 begins.
            EXPECT_GE(percent, lastPercent);
            EXPECT_LE(percent, 100);
            lastPercent = percent;
            // The total is the length of both pieces together, about 3 s, not the 2 s of the first
            // piece.
            EXPECT_NEAR(e["total"].toDouble(), 3.0, 0.2);
            for (const char* key : {"done", "fps", "speed", "eta"})
                EXPECT_TRUE(e[key].isDouble()) << key;
        } else if (name == "output") {
            const QString path = e["path"].toString();
            written << path;
            EXPECT_EQ(e["task"].toInt(), 1);
            // JSON numbers are read as doubles, which hold whole numbers exactly up to 2^53, so
            // casting the size back to an integer loses nothing for files like these.
            EXPECT_EQ(static_cast<qint64>(e["size"].toDouble()), QFileInfo(path).size());
            // Read back and found right before it was told.
            EXPECT_TRUE(e["verified"].toBool()) << path.toStdString();
            EXPECT_FALSE(e.contains("problem"));
            // The file is probed separately, so the length and streams in the event are compared
            // with a second reading and not just with themselves.
            const ProbeResult probe = Probe(path);
            ASSERT_TRUE(probe.ok) << path.toStdString();
            EXPECT_NEAR(e["duration"].toDouble(), probe.duration, 0.1);
            const QJsonArray streams = e["streams"].toArray();
            ASSERT_EQ(streams.size(), 2);
            EXPECT_EQ(streams[0].toObject()["type"].toString(), "video");
            EXPECT_EQ(streams[0].toObject()["codec"].toString(), probe.First("video")->codec);
            EXPECT_EQ(streams[1].toObject()["type"].toString(), "audio");
            EXPECT_EQ(streams[1].toObject()["channels"].toInt(), probe.First("audio")->channels);
        } else {
            // A second start, another failure or a misplaced summary ends up here, so the loop
            // also proves that nothing else is sent between start and summary.
            ADD_FAILURE() << "unexpected event " << name.toStdString();
        }
    }
    // Comparing the lists whole checks the order too: piece 1 is reported before piece 2, and
    // neither is missing or told twice.
    EXPECT_EQ(written, planned);
    // The last progress of a task that converted everything says so, before its files.
    const auto lastProgress =
        std::find_if(events.rbegin(), events.rend(),
                     [](const QJsonObject& e) { return e["event"].toString() == "progress"; });
    // Searching from the back finds the latest progress. Without this check, a run with no
    // progress at all would dereference the end iterator below.
    ASSERT_NE(lastProgress, events.rend());
    EXPECT_EQ((*lastProgress)["percent"].toDouble(), 100);
    // Done and total must be exactly equal, not merely close, so that a script can compare them to
    // see that the task has finished.
    EXPECT_EQ((*lastProgress)["done"].toDouble(), (*lastProgress)["total"].toDouble());
    EXPECT_EQ((*lastProgress)["eta"].toDouble(), 0);
    // A reverse iterator's base() lies one past its element, so next().base() is the forward
    // position of the last progress itself. With failed, start, progress, progress, output,
    // output, summary that is index 3, and 3 + 1 must equal the index of the first output, 4. No
    // file is therefore told between two progress events.
    EXPECT_EQ(std::next(lastProgress).base() + 1 - events.begin(),
              std::find_if(events.begin(), events.end(), [](const QJsonObject& e) {
                  return e["event"].toString() == "output";
              }) - events.begin());

    const QJsonObject& summary = events.back();
    ASSERT_EQ(summary["event"].toString(), "summary");
    // The unreadable file counts as skipped and not as failed, although its event is called
    // "failed": the failed count is for tasks that started. The status repeats the exit code of
    // the process.
    EXPECT_EQ(summary["converted"].toInt(), 1);
    EXPECT_EQ(summary["failed"].toInt(), 0);
    EXPECT_EQ(summary["skipped"].toInt(), 1);
    EXPECT_EQ(summary["status"].toInt(), 1);
    EXPECT_EQ(Strings(summary["written"]), planned);
    EXPECT_GT(summary["seconds"].toDouble(), 0);
}

// A conversion that fails has its failure record; the summary counts it.
TEST(CliScriptTest, JsonFailureOfAConversion) {
    // Unlike the unreadable file above, this source can be opened and its task begins, so the
    // failure has to carry a task number.
    TempDir home, out;
    // A sound format from a source without sound fails as it converts.
    const CliRun r = RunCli(
        {"--json", "-o", out.Path(), "-p", "Audio Only/MP3/MP3 Audio", Fixture("silent.mkv")},
        home.Path());
    const std::vector<QJsonObject> events = Events(r.out);
    // back() on an empty vector is undefined, so the test stops here and shows standard error if
    // the program sent no events.
    ASSERT_FALSE(events.empty()) << r.err.toStdString();
    const QJsonObject& summary = events.back();
    ASSERT_EQ(summary["event"].toString(), "summary");
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(summary["failed"].toInt(), 1);
    EXPECT_EQ(summary["status"].toInt(), 1);
    const auto failed = std::find_if(events.begin(), events.end(), [](const QJsonObject& e) {
        return e["event"].toString() == "failed";
    });
    // Stops the test before the end iterator is dereferenced when no failure was sent.
    ASSERT_NE(failed, events.end());
    EXPECT_EQ((*failed)["task"].toInt(), 1);
    // The kind is a fixed word for scripts to branch on, so it is compared exactly. The words are
    // meant for people and just have to be there.
    EXPECT_EQ((*failed)["kind"].toString(), "stream-missing");
    EXPECT_FALSE((*failed)["words"].toString().isEmpty());
}

// Without --json: the path of each file written on standard output and nothing else there; a
// one-line summary on standard error, none with --quiet.
TEST(CliScriptTest, PathsOnStandardOutputAndTheSummary) {
    // Two good sources and a broken one in a single run: standard output has to stay free of the
    // complaint about the third.
    TempDir home, out, sources;
    const QString broken = Garbage(sources);
    const CliRun r = RunCli({"-o", out.Path(), "--set", "preset=ultrafast", Fixture("clip.avi"),
                             Fixture("small.mp4"), broken},
                            home.Path());
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // The folder is listed as well as the output, because a leftover or partial file would not
    // show in the printed paths.
    QStringList onDisk;
    for (const QString& name : QDir(out.Path()).entryList(QDir::Files))
        onDisk << out.File(name);
    // The paths come in the order of the sources on the command line, one to a line.
    EXPECT_EQ(r.out.split('\n', Qt::SkipEmptyParts),
              (QStringList{out.File("clip.mp4"), out.File("small.mp4")}));
    EXPECT_EQ(onDisk.size(), 2);
    const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The pattern is anchored at both ends, so the line may hold nothing more. No failed count
    // appears when no task failed. Other messages may come before it, hence the look at the last
    // line.
    EXPECT_TRUE(QRegularExpression("^reelcast-cli: 2 converted, 1 skipped in \\d\\d:\\d\\d:\\d\\d$")
                    .match(lines.last())
                    .hasMatch())
        << lines.last().toStdString();

    // A new folder, because small.mp4 already exists in the first one and the second run would
    // have to number its output.
    TempDir again;
    const CliRun quiet =
        RunCli({"-o", again.Path(), "--quiet", "--set", "preset=ultrafast", Fixture("small.mp4")},
               home.Path());
    EXPECT_EQ(quiet.exitCode, 0);
    // An exact comparison, including the single line end: a script can take the output as the path
    // without filtering it.
    EXPECT_EQ(quiet.out, again.File("small.mp4") + "\n");
    EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.toStdString();
}

// The names a dry run gives are those a real run writes, numbered past the files already there;
// the dry run writes nothing, not even the folder.
TEST(CliScriptTest, DryRunNamesAreThoseARunWrites) {
    TempDir home, out;
    // Takes the name the first piece would get, so both the dry run and the real run have to step
    // past it.
    out.Write("clip_segment_1.mp4", "taken");
    const QString fresh = out.File("fresh");
    // The split at one minute is longer than the 3 s clip, while the second case asks for two
    // segments, the last one open-ended. Between them they cover splitting by time and by named
    // ranges.
    for (const QStringList& split : {QStringList{"--split-time", "1:00"},
                                     QStringList{"--segment", "0.5-1.5", "--segment", "2-"}}) {
        // The folder option and its value must stay the first two entries, because mid(2) below
        // cuts them off to put another folder in their place.
        const QStringList options = QStringList{"-o", out.Path(), "--set", "preset=ultrafast"} +
                                    split + QStringList{Fixture("clip.avi")};
        const CliRun dry = RunCli(QStringList{"--dry-run", "--json"} + options, home.Path());
        ASSERT_EQ(dry.exitCode, 0) << dry.err.toStdString();
        const std::vector<QJsonObject> tasks = Events(dry.out);
        ASSERT_EQ(tasks.size(), 1u);
        EXPECT_EQ(tasks[0]["event"].toString(), "task");
        const QStringList names = Strings(tasks[0]["outputs"]);
        ASSERT_FALSE(names.isEmpty());
        // If the dry run ignored the taken name, this file would exist. It would also exist if the
        // dry run had created what it announced.
        EXPECT_FALSE(QFileInfo::exists(names.first()));

        const CliRun plain =
            RunCli(QStringList{"--dry-run", "-o", fresh} + options.mid(2), home.Path());
        EXPECT_EQ(plain.exitCode, 0) << plain.err.toStdString();
        EXPECT_TRUE(plain.out.contains("task 1: MP4 Video (H.264 + AAC)"))
            << plain.out.toStdString();
        // The folder did not exist before the dry run and must not afterwards, since making it
        // would already be a change on disk.
        EXPECT_FALSE(QFileInfo::exists(fresh));

        const CliRun real = RunCli(QStringList{"--quiet"} + options, home.Path());
        ASSERT_EQ(real.exitCode, 0) << real.err.toStdString();
        // The real run gets the same options in the same folder, so its printed paths must equal
        // the announced names in number, order and spelling.
        EXPECT_EQ(real.out.split('\n', Qt::SkipEmptyParts), names);
        // Clears the real run's files, so that the next kind of split meets the same folder, with
        // just the taken name in it.
        for (const QString& name : names)
            QFile::remove(name);
    }
    // Neither the dry runs nor the real ones may have overwritten the file that was there first.
    EXPECT_EQ(TempDir::Read(out.File("clip_segment_1.mp4")), "taken");
    // A file that cannot be read ends a dry run as it would end the run.
    TempDir sources;
    const CliRun skipped =
        RunCli({"--dry-run", "-o", fresh, Fixture("clip.avi"), Garbage(sources)}, home.Path());
    EXPECT_EQ(skipped.exitCode, 1) << skipped.err.toStdString();
    // The broken source changes the exit code but does not suppress the plan for the good one.
    EXPECT_TRUE(skipped.out.contains("task 1: ")) << skipped.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

// --show-profile lists every visible parameter of the profile file with its default, range and
// choices.
TEST(CliScriptTest, ShowProfileAgainstTheProfileFile) {
    // The expected keys are read straight from the XML, so a parameter added to the profile file
    // is covered without a change to the test.
    TempDir home;
    const QString file = REELCAST_PROGRAM_DIR "/profiles/MP4_H264_AAC.xml";
    // Values stay as text, just as the attributes have them; the range is turned into numbers
    // later, when it is compared.
    struct Key {
        QString name, type, value, min, max;
        QStringList choices;
    };
    std::vector<Key> keys;
    QFile xml(file);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&xml);
    // Set between the start and end tags of Parameter. The elements inside it are the keys, and
    // the flag keeps those elsewhere in the profile out of the list.
    bool inParameters = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"Parameter")
            inParameters = true;
        else if (reader.isEndElement() && reader.name() == u"Parameter")
            inParameters = false;
        else if (inParameters && reader.isStartElement()) {
            const auto a = reader.attributes();
            // A key without the Visible attribute yields an empty value here and so counts as
            // visible; an explicit "no" is what leaves it out.
            if (a.value("Visible") == u"no")
                continue;
            keys.push_back({reader.name().toString(), a.value("Type").toString(),
                            a.value("DefaultValue").toString(), a.value("MinValue").toString(),
                            a.value("MaxValue").toString(),
                            a.value("CandidatesValues").toString().split(',', Qt::SkipEmptyParts)});
        }
    }
    // Guards the comparison below: an XML file that stopped parsing early could otherwise leave an
    // empty list that proves nothing.
    ASSERT_GT(keys.size(), 5u);

    // The same profile is named once by its file and once by its place in the catalogue, and both
    // must give the same answer.
    for (const QString& wanted :
         {file, QStringLiteral("General Video/MP4/MP4 Video (H.264 + AAC)")}) {
        const CliRun r = RunCli({"--show-profile", wanted, "--json"}, home.Path());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const std::vector<QJsonObject> events = Events(r.out);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]["name"].toString(), "MP4 Video (H.264 + AAC)");
        const QJsonArray shown = events[0]["keys"].toArray();
        // Equal counts make the index loop valid on both sides. The loop then also requires the
        // keys in the order of the file.
        ASSERT_EQ(static_cast<size_t>(shown.size()), keys.size());
        for (size_t k = 0; k < keys.size(); ++k) {
            const QJsonObject o = shown[static_cast<qsizetype>(k)].toObject();
            const Key& key = keys[k];
            EXPECT_EQ(o["key"].toString(), key.name);
            EXPECT_EQ(o["type"].toString(), key.type) << key.name.toStdString();
            EXPECT_EQ(o["default"].toString(), key.value) << key.name.toStdString();
            EXPECT_FALSE(o["name"].toString().isEmpty());
            // An absent or zero maximum is taken to mean that the key has no range, so the limits
            // are left unchecked there.
            if (!key.max.isEmpty() && key.max != "0") {
                EXPECT_EQ(o["min"].toInt(), key.min.toInt()) << key.name.toStdString();
                EXPECT_EQ(o["max"].toInt(), key.max.toInt()) << key.name.toStdString();
            }
            QStringList values;
            for (const QJsonValue& c : o["choices"].toArray())
                values << c.toObject()["value"].toString();
            EXPECT_EQ(values, key.choices) << key.name.toStdString();
        }
    }
    // The plain form: one line per key, starting with it.
    const CliRun plain = RunCli({"--list-keys", file}, home.Path());
    ASSERT_EQ(plain.exitCode, 0);
    // The leading line break proves that the line starts with the key, since "b" alone would match
    // almost anywhere. Fields are separated by tabs.
    EXPECT_TRUE(plain.out.contains("\nb\tBitrate\tint\tdefault 1800\trange 32..50000\n"))
        << plain.out.toStdString();
    // An unknown profile is an error in the command line and gives 2, not the 1 of a source that
    // could not be read.
    EXPECT_EQ(RunCli({"--show-profile", "No/Such/Profile"}, home.Path()).exitCode, 2);
}

// What a source holds, against ffprobe.
TEST(CliScriptTest, ScanTellsTheStreams) {
    TempDir home, sources;
    const QString tracks = Fixture("tracks.mkv");
    const CliRun r = RunCli({"--scan", "--json", tracks}, home.Path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::vector<QJsonObject> events = Events(r.out);
    ASSERT_EQ(events.size(), 1u);
    const QJsonObject& scan = events[0];
    EXPECT_EQ(scan["event"].toString(), "scan");
    EXPECT_EQ(scan["container"].toString(), "video/x-matroska");
    const ProbeResult probe = Probe(tracks);
    ASSERT_TRUE(probe.ok);
    EXPECT_NEAR(scan["duration"].toDouble(), probe.duration, 0.1);
    const QJsonArray streams = scan["streams"].toArray();
    ASSERT_EQ(static_cast<size_t>(streams.size()), probe.streams.size());
    // The pointers refer into probe.streams, which stays unchanged until the test ends.
    std::vector<const ProbeStream*> audio;
    for (const ProbeStream& s : probe.streams)
        if (s.type == "audio")
            audio.push_back(&s);
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_EQ(streams[0].toObject()["codec"].toString(), probe.First("video")->codec);
    EXPECT_EQ(streams[0].toObject()["width"].toInt(), probe.First("video")->width);
    // The video is stream 0, so sound track k is stream k + 1: track 0 at index 1 and track 1 at
    // index 2.
    for (size_t k = 0; k < 2; ++k) {
        const QJsonObject a = streams[static_cast<qsizetype>(k + 1)].toObject();
        EXPECT_EQ(a["type"].toString(), "audio");
        EXPECT_EQ(a["channels"].toInt(), audio[k]->channels);
        EXPECT_EQ(a["rate"].toInt(), audio[k]->sampleRate);
        EXPECT_EQ(a["language"].toString(), audio[k]->language);
        EXPECT_EQ(a["title"].toString(), audio[k]->title);
    }
    // A broken file beside a good one sets the exit code to 1, but the good one's streams are
    // still printed.
    const CliRun plain = RunCli({"--scan", tracks, Garbage(sources)}, home.Path());
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_TRUE(
        plain.out.contains("audio 2: mpeg4aac, 48000 Hz, 1 channels, language fre, title "
                           "\"Commentary\""))
        << plain.out.toStdString();
    EXPECT_TRUE(plain.err.contains("broken.avi cannot be read"));
}

// On a terminal (a pseudo-terminal made by script(1)) the progress is redrawn with control codes,
// except where TERM says the terminal takes none; either way it ends at 100 %.
TEST(CliScriptTest, ProgressOnATerminal) {
    TempDir home, out;
    for (const char* term : {"dumb", "xterm"}) {
        // Standard output goes to /dev/null, so what reaches the terminal is standard error, where
        // the progress is drawn. The quotes keep the shell from splitting the paths.
        const QString command =
            QStringLiteral("'%1' -o '%2' --set preset=ultrafast '%3' >/dev/null")
                .arg(REELCAST_CLI, out.Path(), Fixture("clip.avi"));
        QProcess p;
        // The process is started here directly because it needs a terminal. The home and both XDG
        // folders are redirected, so the user's own settings and profiles have no effect.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.Path());
        env.insert("XDG_CONFIG_HOME", home.Path() + "/.config");
        env.insert("XDG_DATA_HOME", home.Path() + "/.local/share");
        env.insert("TERM", term);
        p.setProcessEnvironment(env);
        // With -e, script returns the exit code of the command instead of its own, which the check
        // below relies on; -q leaves out its start and end messages. The recording itself goes to
        // /dev/null.
        p.start("script", {"-qec", command, "/dev/null"});
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << term;
        const QByteArray seen = p.readAllStandardOutput();
        // Control codes begin with the escape character, so it must be present for xterm and
        // absent for dumb. One comparison covers both cases.
        EXPECT_EQ(seen.contains('\x1b'), QByteArray(term) != "dumb")
            << term << ": " << seen.toStdString();
        EXPECT_TRUE(seen.contains("100.0%")) << term << ": " << seen.toStdString();
        // Empties the folder so that the second terminal type starts from the same state.
        for (const QString& name : QDir(out.Path()).entryList(QDir::Files))
            QFile::remove(out.File(name));
    }
}

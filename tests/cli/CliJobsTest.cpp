// Several tasks at once: the same outputs, messages and exit status as one after another.
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include "support/CliRun.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast::test;

TEST(CliJobsTest, TwoJobsGiveTheOutputsAndStatusOfOne) {
    TempDir home, one, two;
    const QString bad = home.Write("broken.avi", QByteArray(5000, 'x'));
    // clip.avi and clip.mkv both become clip.avi, so one has to take clip_1.avi. The unreadable
    // file does not count as a task, which is why four files give "of 3" below.
    const QStringList files = {Fixture("clip.avi"), bad, Fixture("small.mp4"), Fixture("clip.mkv")};
    const QStringList profile = {"-p", "General Video/AVI/AVI Video (MPEG-4 + MP3)"};
    const CliRun serial =
        RunCli(profile + QStringList{"-o", one.Path(), "--quiet"} + files, home.Path());
    // Without --quiet, as the progress lines are looked at too.
    const CliRun parallel =
        RunCli(profile + QStringList{"-o", two.Path(), "--jobs", "2"} + files, home.Path());
    EXPECT_EQ(serial.exitCode, 1) << serial.err.toStdString();
    EXPECT_EQ(parallel.exitCode, serial.exitCode) << parallel.err.toStdString();
    EXPECT_TRUE(parallel.err.contains("broken.avi cannot be read")) << parallel.err.toStdString();
    // A progress line for every task.
    for (const char* line : {"task 1 of 3", "task 2 of 3", "task 3 of 3"})
        EXPECT_TRUE(parallel.err.contains(line)) << line << "\n" << parallel.err.toStdString();

    const QStringList names = QDir(one.Path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, (QStringList{"clip.avi", "clip_1.avi", "small.avi"}));
    // Hidden files are listed only for the parallel run; a temporary output left there would make
    // the lists differ.
    EXPECT_EQ(QDir(two.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
    // Comparing the files under the same name also checks the numbering: with two jobs, clip_1.avi
    // must still come from the same source, whichever task ends first.
    for (const QString& name : names) {
        const QStringList pictures = PictureHashes(one.File(name));
        EXPECT_FALSE(pictures.isEmpty()) << name.toStdString();
        EXPECT_EQ(PictureHashes(two.File(name)), pictures) << name.toStdString();
        EXPECT_EQ(CountAudioSamples(two.File(name)), CountAudioSamples(one.File(name)))
            << name.toStdString();
    }
}

TEST(CliJobsTest, AJobPerCore) {
    TempDir home, out;
    // 0 is accepted as a number of jobs, and the run must still end well with both outputs.
    const CliRun r = RunCli(
        {"-o", out.Path(), "--quiet", "--jobs", "0", "-p",
         "General Video/AVI/AVI Video (MPEG-4 + MP3)", Fixture("clip.avi"), Fixture("small.mp4")},
        home.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(Probe(out.File("clip.avi")).ok);
    EXPECT_TRUE(Probe(out.File("small.avi")).ok);
}

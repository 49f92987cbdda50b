/*
 * Builds the Debian package with cpack from the build tree's configuration and inspects the result
 * with dpkg-deb. One test goes through the whole chain in order: pack, read the control fields,
 * list the contents, unpack, convert a clip. The early steps use ASSERT because the later ones
 * need the package file they produce. Everything is written to temporary folders, so no package
 * has to be installed on the system.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "ProgramRun.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast::test;

namespace {

// Asked for a single field, dpkg-deb prints just its value. The result is empty when the tool
// fails, so comparisons with an expected value fail as well.
QString Field(const QString& package, const QString& name) {
    return OutputLines("dpkg-deb", {"--field", package, name}).join(' ').trimmed();
}

}  // namespace

// The Debian package as `cpack -G DEB` makes it: its name, version and dependencies, where its
// files go, and a program unpacked from it (stripped, as packed) that converts.
TEST(DebianPackageTest, BuildsWithItsDependenciesAndFiles) {
    TempDir work;
    // -B sends the package to the temporary folder. Packing gets 600 seconds in place of the
    // default 120.
    const ProgramRun cpack = RunProgram(
        "cpack",
        {"-G", "DEB", "--config", REELCAST_BUILD_DIR "/CPackConfig.cmake", "-B", work.Path()},
        QProcessEnvironment::systemEnvironment(), 600);
    ASSERT_TRUE(cpack.finished);
    ASSERT_EQ(cpack.exitCode, 0) << cpack.out.toStdString() << cpack.err.toStdString();
    const QStringList debs = QDir(work.Path()).entryList({"reelcast_*.deb"}, QDir::Files);
    // Exactly one match is required, since debs[0] is taken as the package from here on.
    ASSERT_EQ(debs.size(), 1) << debs.join(' ').toStdString();
    const QString deb = work.File(debs[0]);

    EXPECT_EQ(Field(deb, "Package"), "reelcast");
    EXPECT_EQ(Field(deb, "Version"), REELCAST_VERSION);
    EXPECT_EQ(Field(deb, "Architecture"), "amd64");
    // FFmpeg, GStreamer and Qt, found by dpkg-shlibdeps from the libraries the programs use, and
    // what they load by name at run time.
    const QStringList depends =
        Field(deb, "Depends").split(QRegularExpression(",\\s*"), Qt::SkipEmptyParts);
    for (const char* pattern :
         {"libavcodec[0-9]+", "libavformat[0-9]+", "libavutil[0-9]+", "libswscale[0-9]+",
          "libswresample[0-9]+", "libgstreamer1.0-0", "libgstreamer-plugins-base1.0-0",
          "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6", "libqt6dbus6",
          "libsdl2-2.0-0", "libpugixml1v5", "qt6-qpa-plugins", "gstreamer1.0-plugins-base",
          "gstreamer1.0-plugins-good", "gstreamer1.0-libav"}) {
        // The name must start the entry and be followed by a space or the end. "libavcodec60 (>=
        // 7:6.0)" matches libavcodec[0-9]+, while "libavcodec-extra60" does not.
        const QRegularExpression name(QStringLiteral("^%1( |$)").arg(pattern));
        EXPECT_TRUE(std::any_of(depends.begin(), depends.end(),
                                [&](const QString& d) { return name.match(d).hasMatch(); }))
            << pattern << " in " << depends.join(", ").toStdString();
    }

    // Every file under the folders a Debian system expects, and the ones that matter there.
    const QStringList listing = OutputLines("dpkg-deb", {"--contents", deb});
    ASSERT_FALSE(listing.isEmpty());
    QStringList paths;
    const QRegularExpression allowed(
        "^\\./usr/(bin/|lib/reelcast/|share/(applications|icons/hicolor|metainfo|man/man1)/)");
    for (const QString& line : listing) {
        // A line holds permissions, owner, size, date, time and then the path, so the path begins
        // at field 5 counted from 0. Empty fields are skipped because the size column is padded
        // with spaces.
        QString path = line.section(' ', 5, -1, QString::SectionSkipEmpty);
        // Symbolic links are listed as "path -> target"; only the path is kept.
        path = path.section(" -> ", 0, 0);
        // Folders end in a slash and are left out, as parents such as ./usr/ would not match the
        // allowed pattern.
        if (path.endsWith(u'/'))
            continue;
        paths << path;
        EXPECT_TRUE(allowed.match(path).hasMatch()) << path.toStdString();
        // Skin descriptions are the one kind of .ini file that belongs in the package; others
        // would be settings.
        EXPECT_FALSE(path.endsWith(".ini") && !path.contains("/Skin/")) << path.toStdString();
    }
    for (const char* path :
         {"./usr/bin/reelcast", "./usr/bin/reelcast-cli", "./usr/lib/reelcast/reelcast",
          "./usr/lib/reelcast/reelcast-cli", "./usr/lib/reelcast/libferrule.so",
          "./usr/lib/reelcast/libquillon.so", "./usr/lib/reelcast/libwexmoor.so",
          "./usr/lib/reelcast/librathlin.so", "./usr/lib/reelcast/profiles/RCVersion.xpf",
          "./usr/lib/reelcast/Installation.cfg", "./usr/share/applications/reelcast.desktop",
          "./usr/share/icons/hicolor/48x48/apps/reelcast.png",
          "./usr/share/icons/hicolor/scalable/apps/reelcast.svg",
          "./usr/share/metainfo/org.reelcast.Reelcast.metainfo.xml",
          "./usr/share/man/man1/reelcast.1.gz", "./usr/share/man/man1/reelcast-cli.1.gz"})
        EXPECT_TRUE(paths.contains(path)) << path;

    // Unpacked where the package would put it, the command line converts.
    const QString root = work.File("root");
    TempDir home, out;
    const ProgramRun extract =
        RunProgram("dpkg-deb", {"--extract", deb, root}, QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(extract.exitCode, 0) << extract.err.toStdString();
    // Starts the program through bin/ in the unpacked tree. No profile is named and the home is
    // new, so the built-in default must produce clip.mp4.
    const ProgramRun r = RunProgram(root + "/usr/bin/reelcast-cli",
                                    {"-o", out.Path(), "--quiet", Fixture("clip.avi")},
                                    UserEnvironment(home.Path()));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const ProbeResult probe = Probe(out.File("clip.mp4"));
    ASSERT_TRUE(probe.ok);
    EXPECT_NEAR(probe.duration, 3.0, 0.15);
}

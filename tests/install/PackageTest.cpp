#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QImage>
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
    const ProgramRun cpack = RunProgram(
        "cpack",
        {"-G", "DEB", "--config", REELCAST_BUILD_DIR "/CPackConfig.cmake", "-B", work.Path()},
        QProcessEnvironment::systemEnvironment(), 600);
    ASSERT_TRUE(cpack.finished);
    ASSERT_EQ(cpack.exitCode, 0) << cpack.out.toStdString() << cpack.err.toStdString();
    const QStringList debs = QDir(work.Path()).entryList({"reelcast_*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << debs.join(' ').toStdString();
    const QString deb = work.File(debs[0]);

    EXPECT_EQ(Field(deb, "Package"), "reelcast");
    EXPECT_EQ(Field(deb, "Version"), REELCAST_VERSION);
    EXPECT_EQ(Field(deb, "Architecture"), "amd64");
    // FFmpeg, GStreamer and Qt, found by dpkg-shlibdeps from the libraries the programs use, and
    // what they load by name at run time (GStreamer's base set). The graph decoder's plug-in sets
    // are only recommended: the built-in decoder converts without them, and the graph decoder
    // reads what FFmpeg refuses.
    const QRegularExpression comma(",\\s*");
    const QStringList depends = Field(deb, "Depends").split(comma, Qt::SkipEmptyParts);
    const QStringList recommends = Field(deb, "Recommends").split(comma, Qt::SkipEmptyParts);
    const auto holds = [](const QStringList& list, const char* pattern) {
        const QRegularExpression name(QStringLiteral("^%1( |$)").arg(pattern));
        return std::any_of(list.begin(), list.end(),
                           [&](const QString& d) { return name.match(d).hasMatch(); });
    };
    for (const char* pattern :
         {"libavcodec[0-9]+", "libavformat[0-9]+", "libavutil[0-9]+", "libswscale[0-9]+",
          "libswresample[0-9]+", "libgstreamer1.0-0", "libgstreamer-plugins-base1.0-0",
          "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6", "libqt6dbus6",
          "libsdl2-2.0-0", "libpugixml1v5", "qt6-qpa-plugins", "xdg-utils",
          "gstreamer1.0-plugins-base"})
        EXPECT_TRUE(holds(depends, pattern))
            << pattern << " in " << depends.join(", ").toStdString();
    for (const char* fallback : {"gstreamer1.0-plugins-good", "gstreamer1.0-libav",
                                 "gstreamer1.0-plugins-bad", "gstreamer1.0-plugins-ugly"}) {
        EXPECT_TRUE(holds(recommends, fallback)) << fallback;
        EXPECT_FALSE(holds(depends, fallback)) << fallback;
    }

    // Debian's own checker finds no error and no warning, pedantic as it is.
    const ProgramRun lintian = RunProgram("lintian", {"--pedantic", "--no-tag-display-limit", deb},
                                          QProcessEnvironment::systemEnvironment(), 600);
    ASSERT_TRUE(lintian.finished);
    for (const QString& line : lintian.out.split(u'\n', Qt::SkipEmptyParts))
        EXPECT_FALSE(line.startsWith("E: ") || line.startsWith("W: ")) << line.toStdString();
    EXPECT_EQ(lintian.exitCode, 0) << lintian.out.toStdString() << lintian.err.toStdString();

    // No maintainer script: the libraries are private, so there is no ldconfig to run.
    TempDir control;
    ASSERT_EQ(RunProgram("dpkg-deb", {"--control", deb, control.Path()},
                         QProcessEnvironment::systemEnvironment())
                  .exitCode,
              0);
    EXPECT_EQ(QDir(control.Path()).entryList(QDir::Files), (QStringList{"control", "md5sums"}));

    // Every file under the folders a Debian system expects, and the ones that matter there.
    const QStringList listing = OutputLines("dpkg-deb", {"--contents", deb});
    ASSERT_FALSE(listing.isEmpty());
    QStringList paths;
    const QRegularExpression allowed(
        "^\\./usr/(bin/|lib/reelcast/|share/(applications|icons/hicolor|metainfo|man/man1|doc/"
        "reelcast|bash-completion/completions|zsh/vendor-completions)/)");
    for (const QString& line : listing) {
        QString path = line.section(' ', 5, -1, QString::SectionSkipEmpty);
        path = path.section(" -> ", 0, 0);
        if (path.endsWith(u'/'))
            continue;
        paths << path;
        EXPECT_TRUE(allowed.match(path).hasMatch()) << path.toStdString();
        EXPECT_FALSE(path.endsWith(".ini") && !path.contains("/Skin/")) << path.toStdString();
    }
    for (const char* path : {"./usr/bin/reelcast",
                             "./usr/bin/reelcast-cli",
                             "./usr/lib/reelcast/reelcast",
                             "./usr/share/bash-completion/completions/reelcast-cli",
                             "./usr/share/zsh/vendor-completions/_reelcast-cli",
                             "./usr/lib/reelcast/reelcast-cli",
                             "./usr/lib/reelcast/libferrule.so",
                             "./usr/lib/reelcast/libquillon.so",
                             "./usr/lib/reelcast/libwexmoor.so",
                             "./usr/lib/reelcast/librathlin.so",
                             "./usr/lib/reelcast/profiles/RCVersion.xpf",
                             "./usr/lib/reelcast/Installation.cfg",
                             "./usr/share/applications/reelcast.desktop",
                             "./usr/share/icons/hicolor/48x48/apps/reelcast.png",
                             "./usr/share/icons/hicolor/scalable/apps/reelcast.svg",
                             "./usr/share/metainfo/org.reelcast.Reelcast.metainfo.xml",
                             "./usr/share/man/man1/reelcast.1.gz",
                             "./usr/share/man/man1/reelcast-cli.1.gz",
                             "./usr/share/doc/reelcast/copyright",
                             "./usr/share/doc/reelcast/changelog.gz"})
        EXPECT_TRUE(paths.contains(path)) << path;

    // Unpacked where the package would put it, the command line converts.
    const QString root = work.File("root");
    TempDir home, out;
    const ProgramRun extract =
        RunProgram("dpkg-deb", {"--extract", deb, root}, QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(extract.exitCode, 0) << extract.err.toStdString();

    // The guide shows every picture it names, and has them all.
    QFile guide(root + "/usr/lib/reelcast/help/index.html");
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(guide.readAll());
    const QRegularExpression image("<img src=\"(images/[^\"]+)\"");
    int images = 0;
    for (auto it = image.globalMatch(page); it.hasNext(); ++images) {
        const QString picture = it.next().captured(1);
        EXPECT_FALSE(QImage(root + "/usr/lib/reelcast/help/" + picture).isNull())
            << picture.toStdString();
    }
    EXPECT_EQ(images, QString(page).count("<div class=\"figure\">"));
    EXPECT_GE(images, 10);

    // The manual page names the program folder of this installation.
    const QStringList manual =
        OutputLines("gzip", {"-dc", root + "/usr/share/man/man1/reelcast.1.gz"});
    EXPECT_TRUE(manual.contains(".I /usr/lib/reelcast/")) << manual.join('\n').toStdString();
    EXPECT_FALSE(manual.join('\n').contains("/usr/local")) << manual.join('\n').toStdString();

    // Stripped, hardened programs and libraries, their symbols in the debug package beside.
    for (const char* binary : {"reelcast", "reelcast-cli", "libquillon.so", "libferrule.so"}) {
        SCOPED_TRACE(binary);
        const QString path = root + "/usr/lib/reelcast/" + binary;
        EXPECT_FALSE(OutputLines("readelf", {"--section-headers", path})
                         .join('\n')
                         .contains(QRegularExpression("\\.debug_info|\\.symtab|\\.comment")));
        const QString dynamic = OutputLines("readelf", {"--dynamic", path}).join('\n');
        EXPECT_TRUE(dynamic.contains(QRegularExpression("\\(FLAGS(_1)?\\).*\\bNOW\\b")))
            << dynamic.toStdString();
        EXPECT_TRUE(
            OutputLines("readelf", {"--program-headers", path}).join('\n').contains("GNU_RELRO"));
        EXPECT_TRUE(OutputLines("nm", {"--dynamic", path}).join('\n').contains("__stack_chk_fail"));
    }
    EXPECT_EQ(QDir(work.Path()).entryList({"reelcast-dbgsym_*.ddeb"}, QDir::Files).size(), 1);
    const ProgramRun r = RunProgram(root + "/usr/bin/reelcast-cli",
                                    {"-o", out.Path(), "--quiet", Fixture("clip.avi")},
                                    UserEnvironment(home.Path()));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const ProbeResult probe = Probe(out.File("clip.mp4"));
    ASSERT_TRUE(probe.ok);
    EXPECT_NEAR(probe.duration, 3.0, 0.15);
}

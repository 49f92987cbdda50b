#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include "ProgramRun.h"
#include "core/IniFile.h"
#include "core/ProductInfo.h"
#include "core/ScrambleKey.h"
#include "support/EventLoop.h"
#include "support/HttpTestServer.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Ends in a slash, so relative paths are appended without one.
const QString kPrefix = QStringLiteral(REELCAST_INSTALL_PREFIX "/");
const QString kProgramFolder = kPrefix + "lib/reelcast/";

QString Installed(const QString& relative) {
    return kPrefix + relative;
}

// A program folder of the test's own in root, made of the installed one: the window program
// copied, since it finds its folder through /proc/self/exe, the rest linked, the installation
// marker only when asked, and product information that asks controlFile for updates.
QString ProgramFolderCopy(const QString& root, bool marker, const QUrl& controlFile) {
    const QString folder = root + "lib/reelcast/";
    EXPECT_TRUE(QDir().mkpath(folder + "profiles"));
    for (const QString& name :
         QDir(kProgramFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const bool wanted = name != "profiles" && (marker || name != "Installation.cfg");
        const bool made = name == "reelcast" ? QFile::copy(kProgramFolder + name, folder + name)
                          : wanted           ? QFile::link(kProgramFolder + name, folder + name)
                                             : true;
        EXPECT_TRUE(made) << name.toStdString();
    }
    const QString profiles = kProgramFolder + "profiles/";
    for (const QString& name : QDir(profiles).entryList(QDir::Files)) {
        if (name != "RCVersion.xpf") {
            EXPECT_TRUE(QFile::link(profiles + name, folder + "profiles/" + name));
        }
    }
    QByteArray info = ReadDataFile(profiles + "RCVersion.xpf", true).value_or(QByteArray());
    EXPECT_TRUE(info.contains("\nWebUpdateControlFileURL=\n"));
    info.replace("\nWebUpdateControlFileURL=\n",
                 "\nWebUpdateControlFileURL=" + controlFile.toEncoded() + '\n');
    for (char& b : info)
        b = static_cast<char>(static_cast<unsigned char>(b) ^ kScrambleKey);
    QFile file(folder + "profiles/RCVersion.xpf");
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(info), info.size());
    return folder;
}

// OutputLines drops empty lines, so the page comes back without its blank lines. If gzip fails the
// result is empty, which the caller's check for .TH catches.
QByteArray ManualPage(const QString& program) {
    return OutputLines("gzip", {"-dc", Installed("share/man/man1/" + program + ".1.gz")})
        .join('\n')
        .toUtf8();
}

}  // namespace

// The program folder holds everything the programs read, bin/ only links into it, and nothing of
// the build tree's own use (settings, logs) comes along.
TEST(InstalledLayoutTest, ProgramFolderAndLinks) {
    for (const char* program : {"reelcast", "reelcast-cli"}) {
        const QFileInfo link(Installed(QStringLiteral("bin/") + program));
        EXPECT_TRUE(link.isSymLink()) << program;
        EXPECT_EQ(link.canonicalFilePath(), QFileInfo(kProgramFolder + program).canonicalFilePath())
            << program;
        EXPECT_TRUE(link.isExecutable()) << program;
    }
    for (const char* file :
         {"libferrule.so", "libquillon.so", "libwexmoor.so", "librathlin.so", "reelcast-graphprobe",
          "profiles/RCVersion.xpf", "profiles/RCDeploy.xpf", "profiles/MP4_H264_AAC.xml",
          "Skin/Form.ini", "Skin/MainForm.ini", "Skin/Images/AppIcon.png", "DecoderMode.cfg",
          "help/index.html", "Installation.cfg"})
        EXPECT_TRUE(QFileInfo(kProgramFolder + file).isFile()) << file;
    const QStringList strays = QDir(kProgramFolder).entryList({"*.ini", "*.LOG", "*.log"});
    EXPECT_TRUE(strays.isEmpty()) << strays.join(' ').toStdString();
}

// Both executables and the plug-ins load our libraries from the program folder, never from the
// build tree or the system.
TEST(InstalledLayoutTest, LibrariesResolveInTheProgramFolder) {
    for (const char* object :
         {"reelcast", "reelcast-cli", "reelcast-graphprobe", "libwexmoor.so", "librathlin.so"}) {
        const QStringList lines = OutputLines("ldd", {kProgramFolder + object});
        ASSERT_FALSE(lines.isEmpty()) << object;
        int ours = 0;
        for (const QString& line : lines) {
            EXPECT_FALSE(line.contains("not found")) << object << ": " << line.toStdString();
            if (line.contains(QRegularExpression("lib(ferrule|quillon)\\.so"))) {
                ++ours;
                EXPECT_TRUE(line.contains("=> " + kProgramFolder)) << line.toStdString();
            }
        }
        EXPECT_GT(ours, 0) << object;
    }
}

// The installed command line converts as the one in the build tree, the Windows Media plug-in
// loading by name from its folder.
TEST(InstalledCliTest, ConvertsAndTellsItsVersion) {
    TempDir home, out;
    const QProcessEnvironment env = UserEnvironment(home.Path());
    const QString cli = Installed("bin/reelcast-cli");

    const ProgramRun version = RunProgram(cli, {"--version"}, env);
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    // Takes the first two words only, the program name and the version, so further text on the
    // line does not matter.
    EXPECT_EQ(version.out.section(u' ', 0, 1), QStringLiteral("reelcast-cli " REELCAST_VERSION));

    const struct {
        const char* profile;
        const char* output;
        const char* videoCodec;
    } cases[] = {
        {"General Video/MP4/MP4 Video (H.264 + AAC)", "clip.mp4", "h264"},
        {"Web Video/WMV/WMV Video (Windows Media Video 8)", "clip.wmv", "wmv2"},
    };
    // Both conversions share one home and one output folder; the different extensions, clip.mp4
    // and clip.wmv, keep the results apart.
    for (const auto& c : cases) {
        const ProgramRun r = RunProgram(
            cli, {"-o", out.Path(), "--quiet", "-p", c.profile, Fixture("clip.avi")}, env);
        ASSERT_TRUE(r.finished) << c.profile;
        EXPECT_EQ(r.exitCode, 0) << c.profile << ": " << r.err.toStdString();
        const ProbeResult probe = Probe(out.File(c.output));
        ASSERT_TRUE(probe.ok) << c.output;
        // First is dereferenced below, so a file without a video stream has to end the test here.
        ASSERT_TRUE(probe.First("video")) << c.output;
        EXPECT_EQ(probe.First("video")->codec, c.videoCodec);
        // Accepts 2.85 to 3.15 seconds, as containers and audio frames rarely end exactly with the
        // source.
        EXPECT_NEAR(probe.duration, 3.0, 0.15) << c.output;
    }
    // The command line reads the settings and never writes them.
    EXPECT_FALSE(QFileInfo::exists(home.File(".config/Reelcast/Reelcast.ini")));
}

// The window starts from the installation and closes cleanly, saving its settings in the user's
// configuration folder even though this prefix is writable; help and version need no display.
TEST(InstalledWindowTest, StartsAndQuitsWithTheSettingsInTheUsersFolder) {
    TempDir home;
    QProcessEnvironment env = UserEnvironment(home.Path());
    const QString program = Installed("bin/reelcast");

    const ProgramRun help = RunProgram(program, {"--help"}, env);
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith("Usage: reelcast")) << help.out.toStdString();
    const ProgramRun version = RunProgram(program, {"--version"}, env);
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_EQ(version.out.section(u' ', 0, 1), QStringLiteral("reelcast " REELCAST_VERSION));

    // UserEnvironment removes this variable, so the runs above had no display platform set. The
    // window needs one, and offscreen lets Qt open it without a screen.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const ProgramRun run = RunProgram(program, {"--quit-after-start"}, env);
    // A window that stays open is killed when RunProgram's default of 120 seconds is over, and
    // finished is then false.
    ASSERT_TRUE(run.finished) << "the window did not close";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const IniFile settings(home.File(".config/Reelcast/Reelcast.ini"));
    EXPECT_TRUE(settings.ValueExists("Settings", "OutputFolder"));
    EXPECT_FALSE(QFileInfo::exists(kProgramFolder + "Reelcast.ini"));
}

// The package manager brings an installation's updates: the installed window never asks for
// one, writes no update log and leaves its folder alone, while the same program unpacked without
// the installation marker asks ten seconds after its window shows. The installed one starts
// first and is known to show its window (its task list holds the file it opened) before the
// unpacked one starts, so its check would have come first.
TEST(InstalledWindowTest, LeavesUpdatesToThePackageManager) {
    HttpTestServer server;
    TempDir installedRoot, unpackedRoot, installedHome, unpackedHome, installedRun, unpackedRun;
    const QString installed =
        ProgramFolderCopy(installedRoot.Path(), true, server.Url("/installed.ini"));
    const QString unpacked =
        ProgramFolderCopy(unpackedRoot.Path(), false, server.Url("/unpacked.ini"));
    const auto start = [](QProcess& p, const QString& folder, const QString& home,
                          const QString& runtime, const QStringList& arguments) {
        QProcessEnvironment env = UserEnvironment(home);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime);  // a window of its own, not the other's
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(folder + "reelcast", arguments);
        return p.waitForStarted(30000);
    };

    QProcess installedProgram, unpackedProgram;
    ASSERT_TRUE(start(installedProgram, installed, installedHome.Path(), installedRun.Path(),
                      {Fixture("clip.avi")}));
    const QString tasks = installedHome.File(".local/share/Reelcast/tasks.json");
    ASSERT_TRUE(PumpUntil(
        [&] {
            return TempDir::Read(tasks).contains("clip.avi") ||
                   installedProgram.state() == QProcess::NotRunning;
        },
        120000));
    ASSERT_EQ(installedProgram.state(), QProcess::Running);

    ASSERT_TRUE(start(unpackedProgram, unpacked, unpackedHome.Path(), unpackedRun.Path(), {}));
    const QString unpackedLog = unpacked + "WUPDATE.LOG";
    EXPECT_TRUE(PumpUntil(
        [&] {
            return TempDir::Read(unpackedLog).contains("Check failed") ||
                   unpackedProgram.state() == QProcess::NotRunning;
        },
        120000));
    EXPECT_EQ(server.Requests("/unpacked.ini"), 1);

    for (QProcess* p : {&installedProgram, &unpackedProgram}) {
        p->terminate();  // ends as a logout does, saving the settings
        EXPECT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
    EXPECT_EQ(server.Requests("/installed.ini"), 0);
    EXPECT_EQ(server.Connections(), 1);
    const QString settings = installedHome.File(".config/Reelcast/Reelcast.ini");
    EXPECT_TRUE(IniFile(settings).ValueExists("Settings", "OutputFolder"));
    EXPECT_FALSE(IniFile(settings).ValueExists("Settings", "nAutoUpdate"));
    EXPECT_FALSE(QFileInfo::exists(installedHome.File(".config/Reelcast/WUPDATE.LOG")));
    EXPECT_FALSE(QFileInfo::exists(installed + "WUPDATE.LOG"));
    EXPECT_EQ(QDir(installedRoot.File("lib"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"reelcast"});
}

TEST(DesktopFilesTest, EntryAndMetainfoPassTheirValidators) {
    const QString entry = Installed("share/applications/reelcast.desktop");
    const QString metainfo = Installed("share/metainfo/org.reelcast.Reelcast.metainfo.xml");
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const ProgramRun desktop = RunProgram("desktop-file-validate", {entry}, env);
    EXPECT_EQ(desktop.exitCode, 0) << desktop.out.toStdString() << desktop.err.toStdString();
    const ProgramRun appstream =
        RunProgram("appstreamcli", {"validate", "--no-net", metainfo}, env);
    EXPECT_EQ(appstream.exitCode, 0) << appstream.out.toStdString() << appstream.err.toStdString();

    // What the entry names exists: the program it runs and the icon in every size.
    const IniFile ini(entry);
    EXPECT_EQ(ini.ReadString("Desktop Entry", "Exec", ""), "reelcast %F");
    EXPECT_TRUE(QFileInfo(Installed("bin/reelcast")).isExecutable());
    const QString icon = ini.ReadString("Desktop Entry", "Icon", "");
    for (const QString& size : QStringLiteral(REELCAST_ICON_SIZES).split(u';')) {
        const QImage image(Installed("share/icons/hicolor/%1x%1/apps/%2.png").arg(size, icon));
        EXPECT_EQ(image.width(), size.toInt()) << size.toStdString();
        EXPECT_EQ(image.height(), size.toInt()) << size.toStdString();
    }
    EXPECT_TRUE(
        QFileInfo(Installed("share/icons/hicolor/scalable/apps/" + icon + ".svg")).isFile());

    // Both claim the same types, among them those the file managers once never offered.
    const QStringList claimed =
        ini.ReadString("Desktop Entry", "MimeType", "").split(u';', Qt::SkipEmptyParts);
    QFile info(metainfo);
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(info.readAll());
    QStringList provided;
    const QRegularExpression mediatype("<mediatype>([^<]+)</mediatype>");
    for (auto it = mediatype.globalMatch(text); it.hasNext();)
        provided << it.next().captured(1);
    EXPECT_EQ(provided, claimed);
    for (const char* mime : {"video/webm", "video/mp2t", "video/ogg", "video/3gpp"})
        EXPECT_TRUE(claimed.contains(mime)) << mime;
}

// The metainfo's screenshots are pictures the repository holds, at the address it is published at.
TEST(DesktopFilesTest, MetainfoScreenshotsAreInTheRepository) {
    QFile file(Installed("share/metainfo/org.reelcast.Reelcast.metainfo.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QString base = QStringLiteral(REELCAST_REPOSITORY_URL "/");
    const QRegularExpression image("<image>([^<]*)</image>");
    int images = 0;
    // Counts in the loop header, so the check after the loop can tell that at least one screenshot
    // was found.
    for (auto it = image.globalMatch(text); it.hasNext(); ++images) {
        const QString address = it.next().captured(1);
        // The base is cut off by its length below, which gives a proper relative path only if the
        // address really starts with it.
        ASSERT_TRUE(address.startsWith(base)) << address.toStdString();
        const QString relative = address.mid(base.size());
        // A path with .. could lead out of the source tree and find a picture that the repository
        // does not hold.
        EXPECT_FALSE(relative.contains(QStringLiteral(".."))) << address.toStdString();
        const QImage picture(QStringLiteral(REELCAST_SOURCE_DIR "/") + relative);
        EXPECT_FALSE(picture.isNull()) << relative.toStdString();
        EXPECT_GE(picture.width(), 620) << relative.toStdString();
    }
    EXPECT_GT(images, 0);
}

// Each manual page is installed and describes every option that the program's --help lists.
TEST(ManualPagesTest, DescribeEveryOptionOfTheHelp) {
    TempDir home;
    for (const char* program : {"reelcast", "reelcast-cli"}) {
        const QByteArray page = ManualPage(program);
        ASSERT_TRUE(page.startsWith(".TH")) << program;
        const ProgramRun help = RunProgram(Installed(QStringLiteral("bin/") + program), {"--help"},
                                           UserEnvironment(home.Path()));
        ASSERT_EQ(help.exitCode, 0) << program;
        const QRegularExpression option("(?<![\\w-])--[a-z][a-z-]+");
        int options = 0;
        for (auto it = option.globalMatch(help.out); it.hasNext(); ++options) {
            const QString name = it.next().captured();
            QString escaped = name;
            escaped.replace(u'-', QStringLiteral("\\-"));
            EXPECT_TRUE(page.contains(escaped.toUtf8())) << program << ": " << name.toStdString();
        }
        EXPECT_GT(options, 2) << program;
    }
    // The folder it names is this installation's, wherever it was installed.
    EXPECT_TRUE(ManualPage("reelcast").contains(REELCAST_INSTALL_PREFIX "/lib/reelcast/"));
}

// The completion scripts are installed where bash-completion and zsh look, and both shells load
// them: bash registers its function and offers the options and the catalogue's entries, zsh's
// compinit takes the script for reelcast-cli.
TEST(InstalledCompletionTest, BashAndZshLoadTheScripts) {
    TempDir home;
    QProcessEnvironment env = UserEnvironment(home.Path());
    env.insert("PATH", Installed("bin") + ":" + env.value("PATH"));
    const QString bashScript = Installed("share/bash-completion/completions/reelcast-cli");
    ASSERT_TRUE(QFileInfo(bashScript).isFile());
    const ProgramRun bash = RunProgram(
        "bash",
        {"--norc", "-c",
         "source \"$0\" && complete -p reelcast-cli && "
         "COMP_WORDS=(reelcast-cli --dry); COMP_CWORD=1; _reelcast_cli; printf '%s\\n' "
         "\"${COMPREPLY[@]}\" && COMP_WORDS=(reelcast-cli -p 'General Video/MP4/MP4 Video (H.26');"
         " COMP_CWORD=2; _reelcast_cli; printf '%s\\n' \"${COMPREPLY[@]}\"",
         bashScript},
        env);
    ASSERT_EQ(bash.exitCode, 0) << bash.err.toStdString();
    EXPECT_TRUE(bash.out.contains("complete -o filenames -F _reelcast_cli reelcast-cli"))
        << bash.out.toStdString();
    EXPECT_TRUE(bash.out.contains("\n--dry-run\n")) << bash.out.toStdString();
    EXPECT_TRUE(bash.out.contains("\nGeneral Video/MP4/MP4 Video (H.264 + AAC)\n"))
        << bash.out.toStdString();

    const QString zshFolder = Installed("share/zsh/vendor-completions");
    ASSERT_TRUE(QFileInfo(zshFolder + "/_reelcast-cli").isFile());
    const ProgramRun zsh =
        RunProgram("zsh",
                   {"-f", "-c",
                    "fpath=(\"$1\" $fpath); autoload -Uz compinit && compinit -u -D && "
                    "print -r -- \"${_comps[reelcast-cli]}\"",
                    "zsh", zshFolder},
                   env);
    ASSERT_EQ(zsh.exitCode, 0) << zsh.err.toStdString();
    EXPECT_EQ(zsh.out.trimmed(), "_reelcast-cli") << zsh.err.toStdString();
}

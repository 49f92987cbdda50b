#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include "ProgramRun.h"
#include "core/IniFile.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

const QString kPrefix = QStringLiteral(REELCAST_INSTALL_PREFIX "/");
const QString kProgramFolder = kPrefix + "lib/reelcast/";

QString Installed(const QString& relative) {
    return kPrefix + relative;
}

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
    EXPECT_EQ(version.out.section(u' ', 0, 1), QStringLiteral("reelcast-cli " REELCAST_VERSION));

    const struct {
        const char* profile;
        const char* output;
        const char* videoCodec;
    } cases[] = {
        {"General Video/MP4/MP4 Video (H.264 + AAC)", "clip.mp4", "h264"},
        {"Web Video/WMV/WMV Video (Windows Media Video 8)", "clip.wmv", "wmv2"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = RunProgram(
            cli, {"-o", out.Path(), "--quiet", "-p", c.profile, Fixture("clip.avi")}, env);
        ASSERT_TRUE(r.finished) << c.profile;
        EXPECT_EQ(r.exitCode, 0) << c.profile << ": " << r.err.toStdString();
        const ProbeResult probe = Probe(out.File(c.output));
        ASSERT_TRUE(probe.ok) << c.output;
        ASSERT_TRUE(probe.First("video")) << c.output;
        EXPECT_EQ(probe.First("video")->codec, c.videoCodec);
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

    env.insert("QT_QPA_PLATFORM", "offscreen");
    const ProgramRun run = RunProgram(program, {"--quit-after-start"}, env);
    ASSERT_TRUE(run.finished) << "the window did not close";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const IniFile settings(home.File(".config/Reelcast/Reelcast.ini"));
    EXPECT_TRUE(settings.ValueExists("Settings", "OutputFolder"));
    EXPECT_FALSE(QFileInfo::exists(kProgramFolder + "Reelcast.ini"));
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
    for (auto it = image.globalMatch(text); it.hasNext(); ++images) {
        const QString address = it.next().captured(1);
        ASSERT_TRUE(address.startsWith(base)) << address.toStdString();
        const QString relative = address.mid(base.size());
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

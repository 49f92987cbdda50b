#pragma once

// Runs reelcast-cli as a user would; the test program defines REELCAST_CLI, the path of the
// executable, and depends on it.
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace reelcast::test {

struct CliRun {
    int exitCode = -1;
    QString out, err;
};

// home becomes HOME (the settings' default output folder lies there) and the configuration and
// data folders' parent; workDir is the current folder, home when empty; variables ("NAME=value")
// are set on top.
inline CliRun RunCli(const QStringList& arguments, const QString& home, const QString& workDir = {},
                     const QStringList& variables = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& v : variables)
        env.insert(v.section('=', 0, 0), v.section('=', 1));
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir.isEmpty() ? home : workDir);
    p.start(REELCAST_CLI, arguments);
    CliRun r;
    if (!p.waitForFinished(300000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

}  // namespace reelcast::test

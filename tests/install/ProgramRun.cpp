/*
 * Runs a child process until it ends or its time is up, and hands back its exit code and both
 * output streams as text. OutputLines goes through RunProgram with the environment of the test
 * process itself, not the one UserEnvironment builds.
 */
#include "ProgramRun.h"

#include <QProcess>

namespace reelcast::test {

QProcessEnvironment UserEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    // The window keeps its task list here: the account's, never the machine's.
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    for (const char* name : {"LD_LIBRARY_PATH", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    return env;
}

ProgramRun RunProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment, int timeoutSeconds) {
    QProcess p;
    p.setProcessEnvironment(environment);
    p.setWorkingDirectory(environment.value("HOME"));
    p.start(program, arguments);
    ProgramRun r;
    if (!p.waitForFinished(timeoutSeconds * 1000)) {
        // Also reached when the program could not be started. The default result goes back: not
        // finished, exit code -1 and no output, even if the program had already printed something.
        p.kill();
        p.waitForFinished(10000);
        return r;
    }
    r.finished = true;
    // exitCode() means something only after a normal exit, so a crash is reported as -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QStringList OutputLines(const QString& program, const QStringList& arguments) {
    const ProgramRun r =
        RunProgram(program, arguments, QProcessEnvironment::systemEnvironment(), 600);
    if (!r.finished || r.exitCode != 0)
        return {};
    return r.out.split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace reelcast::test

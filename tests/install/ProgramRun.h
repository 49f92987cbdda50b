#pragma once

// Runs an installed program or tool the way a user would, in a home folder of the test's own.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace reelcast::test {

struct ProgramRun {
    bool finished = false;  // within the time allowed, by itself
    int exitCode = -1;
    QString out, err;
};

// An environment whose HOME and configuration folder are home, with no library path of the
// build tree and no display.
QProcessEnvironment UserEnvironment(const QString& home);

ProgramRun RunProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment, int timeoutSeconds = 120);

// The lines of a tool's standard output; empty when it fails.
QStringList OutputLines(const QString& program, const QStringList& arguments);

}  // namespace reelcast::test

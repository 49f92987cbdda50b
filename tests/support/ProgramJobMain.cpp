// A job of the program killed half-way, leaving what such a job leaves. Prints the path of what it
// made, then dies by SIGKILL, so that no destructor runs.
//   output WANTED BYTES [hold]: reserves an output and writes BYTES into its temporary file; with
//     "hold", keeps the reservation until standard input closes first.
//   staging PROGRAM_FOLDER: makes an update's staging folder with a file in it.
#include <csignal>
#include <cstdio>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "core/OutputFile.h"
#include "update/StagingFolder.h"

namespace {

[[noreturn]] void Die(const QString& made) {
    std::printf("%s\n", QFile::encodeName(made).constData());
    std::fflush(stdout);
    std::raise(SIGKILL);
    std::abort();
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace

int main(int argc, char** argv) {
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "output" && argc >= 4) {
        reelcast::TOutputFile out;
        if (!out.Reserve(QString::fromLocal8Bit(argv[2])) ||
            !Write(out.TemporaryPath(), QByteArray(argv[3])))
            return 3;
        if (argc > 4 && QByteArray(argv[4]) == "hold") {
            std::printf("%s\n", QFile::encodeName(out.TemporaryPath()).constData());
            std::fflush(stdout);
            while (std::getchar() != EOF) {
            }
            std::raise(SIGKILL);
        }
        Die(out.TemporaryPath());
    }
    if (mode == "staging" && argc >= 3) {
        reelcast::TStagingFolder staging(QString::fromLocal8Bit(argv[2]));
        if (!staging.Valid() || !QDir().mkpath(staging.FilePath(QStringLiteral("new"))) ||
            !Write(staging.FilePath(QStringLiteral("new/reelcast")), "half a program"))
            return 3;
        Die(staging.Path());
    }
    return 2;
}

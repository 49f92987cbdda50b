#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace reelcast::test {

// Another process of the program reserving an output and writing into its temporary file, as a
// running conversion does, until it is killed.
class ProgramJob {
  public:
    ProgramJob(const QString& wanted, const QByteArray& bytes) {
        process_.start(
            QStringLiteral(REELCAST_PROGRAM_JOB),
            {QStringLiteral("output"), wanted, QString::fromUtf8(bytes), QStringLiteral("hold")});
        if (process_.waitForReadyRead(10000))
            temporary_ = QString::fromLocal8Bit(process_.readLine().trimmed());
    }
    ~ProgramJob() { Kill(); }
    ProgramJob(const ProgramJob&) = delete;
    ProgramJob& operator=(const ProgramJob&) = delete;

    // The temporary file it holds; empty when it could not reserve one.
    const QString& TemporaryPath() const { return temporary_; }
    // Kills the job; its temporary file stays behind, released.
    void Kill() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();
        process_.waitForFinished(10000);
    }

  private:
    QProcess process_;
    QString temporary_;
};

// What a job of the program killed half-way made: empty when it made nothing.
inline QString KilledJob(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(REELCAST_PROGRAM_JOB), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::CrashExit)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput().trimmed());
}

// The temporary file a job that was killed left for the output wanted, holding bytes.
inline QString KilledJobLeftover(const QString& wanted, const QByteArray& bytes) {
    return KilledJob({QStringLiteral("output"), wanted, QString::fromUtf8(bytes)});
}

// The staging folder an update that was killed left beside programFolder.
inline QString KilledUpdateStaging(const QString& programFolder) {
    return KilledJob({QStringLiteral("staging"), programFolder});
}

}  // namespace reelcast::test

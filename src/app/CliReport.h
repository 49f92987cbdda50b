#pragma once

// What reelcast-cli tells while it works: for people, the path of each file written on standard
// output and words on standard error; with --json, one JSON object per line on standard output
// instead (events start, progress, output, note, failed and summary; see the manual page).
#include <QJsonObject>
#include <QString>

#include <QStringList>
#include <cstdio>
#include "engine/OutputVerification.h"

#include "core/Failure.h"

namespace reelcast {

void Print(FILE* to, const QString& text);

// The stable name of a failure's kind in the JSON events ("no-space").
QString FailureKindName(TFailureKind kind);

// What the media reader knows of a file: container, length, every stream. Null when it cannot
// be read.
QJsonObject DescribeMedia(const QString& path);

class TCliReport {
  public:
    TCliReport(bool json, bool quiet) : json_(json), quiet_(quiet) {}
    bool Json() const { return json_; }

    // One JSON event; nothing without --json.
    void Event(const QString& name, QJsonObject fields) const;
    // A file is complete.
    // verification: what reading the file back found; null when it was not read back.
    void Output(int task, const QString& path, const TOutputVerification* verification = nullptr);
    // What an output had to change from what was asked, or any other remark on a file.
    void Note(int task, const QString& about, const QString& words) const;
    // A task that could not be converted.
    void Failed(int task, const QString& about, TFailureKind kind, const QString& words);
    // A file that cannot be read, left out before anything converts; words follow its name.
    void Skipped(const QString& file, TFailureKind kind, const QString& words);
    // The last line: counts, the time the run took and the exit status.
    void Summary(int skipped, double seconds, int status) const;

    int Converted() const { return converted_; }
    int FailedCount() const { return failed_; }
    void CountConverted() { ++converted_; }

  private:
    bool json_, quiet_;
    int converted_ = 0, failed_ = 0;
    QStringList written_;
};

}  // namespace reelcast

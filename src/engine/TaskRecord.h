#pragma once

// One task as a record of the kept task list: a JSON object of named fields. Reading takes only
// the keys it knows, so a list written by a later version with more fields still reads, and one
// written before a field existed reads with that field's default. Every value is checked as it is
// read: the list is a file anyone could have written.
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/Settings.h"
#include "engine/ConvertTask.h"

namespace reelcast {

QJsonObject TaskRecord(const TConvertTaskBase& task);

// What a record may refer to and how its sources are read.
struct TRecordReading {
    // The folders whose profile files a record may name (the catalogue's, the user's own).
    QStringList ProfileFolders;
    // The decoders a source is read with when the one it was read with no longer reads it.
    TUsingDecodingMode DecodingMode = TUsingDecodingMode::Automatic;
};

// Profiles read once for all the records of a list, by their canonical path.
class TProfileShelf {
  public:
    explicit TProfileShelf(QStringList folders);
    // The profile of that file when it lies in one of the folders and reads; null otherwise.
    const TProfile* Find(const QString& file);

  private:
    QStringList folders_;  // canonical, each ending in "/"
    QHash<QString, std::shared_ptr<TProfile>> read_;
};

struct TRestoredTask {
    std::unique_ptr<TConvertTaskBase> Task;  // null when the record cannot be used
    bool SourceGone = false;                 // kept, marked in its outcome
};

// The task of a record; its sources are read again, and one that is gone leaves the task as it
// was saved, marked. Null for a record with a value out of its range, a wrong type, or a profile
// that is not one of the shelf's or that the profile rules refuse.
TRestoredTask TaskFromRecord(const QJsonObject& record, const TRecordReading& reading,
                             TProfileShelf& profiles);

// The words of a task whose source was not there.
QString SourceGoneWords();

}  // namespace reelcast

#pragma once

#include <QString>
#include <cstdint>

namespace reelcast {

// The picture format of snapshots.
enum class TSnapshotFormat { Jpeg, Bitmap };

// "_hh_mm_ss" of a position in hundredths of a second (negative reads as 0).
QString SnapshotTimeText(std::int64_t hundredths);

// Where the snapshot of a task's output at a position goes: the snapshot folder, the output
// file's name without its extension, the time text and ".jpg" or ".bmp". Only the output's file
// name is used, never its folder.
QString SnapshotPath(const QString& folder, const QString& outputFile, std::int64_t hundredths,
                     TSnapshotFormat format);

}  // namespace reelcast

#pragma once

#include <QString>
#include <vector>

namespace reelcast {

// Positions of the fixed pictures in their lists.
enum class TPreviewButtonImage { Play = 0, Stop = 1, Snapshot = 2, Pause = 3 };
enum class TTasksListButtonImage { Add = 0, Remove, MoveUp, MoveDown, Edit, Start };
enum class TSmallImage {
    VideoTask = 0,
    Reserved,
    Help,
    SplitMoveUp,
    SplitMoveDown,
    SplitNew,
    SplitSetIn,
    SplitSetOut,
    SplitAvg,
    SplitRemove,
    SplitJump,
    VideoMerge,
    SplitTask,
    DriveDvd,
    FolderDvd,
    IfoDvd,
};

// The picture files of each fixed list, in list order; an empty name is a reserved slot.
const std::vector<QString>& PreviewButtonPictureFiles();
const std::vector<QString>& TasksListButtonPictureFiles();
const std::vector<QString>& SmallPictureFiles();

// The segment bar picture; without the file a built-in one is used.
inline const QString kSplitAreaPictureFile = QStringLiteral("split_area.bmp");

}  // namespace reelcast

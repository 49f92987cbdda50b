/*
 * Names the picture files behind the fixed image lists. Each function returns one static vector,
 * built on its first call, whose order must match the header's enum: "preview_snapshot.png" stands
 * at 2, the value of Snapshot.
 */
#include "ui/resources/FixedPictures.h"

namespace reelcast {

const std::vector<QString>& PreviewButtonPictureFiles() {
    static const std::vector<QString> files = {"preview_play.png", "preview_stop.png",
                                               "preview_snapshot.png", "preview_pause.png"};
    return files;
}

const std::vector<QString>& TasksListButtonPictureFiles() {
    static const std::vector<QString> files = {"add.png",      "remove.png", "moveup.png",
                                               "movedown.png", "edit.png",   "start.png"};
    return files;
}

const std::vector<QString>& SmallPictureFiles() {
    // The empty name holds position 1 for Reserved; without it Help and all later pictures would
    // move down by one.
    static const std::vector<QString> files = {
        "video_task.png",     "",
        "icon_help.png",      "Split_moveup.png",
        "Split_movedown.png", "split_new.png",
        "split_set_in.png",   "split_set_out.png",
        "split_avg.png",      "split_remove.png",
        "split_jump.png",     "video_merge.png",
        "split_task.png",     "Drive_DVD.png",
        "Folder_DVD.png",     "IFO_DVD.png",
    };
    return files;
}

}  // namespace reelcast

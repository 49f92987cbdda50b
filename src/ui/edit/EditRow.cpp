/*
 * Turns a row of the task list into a call of the edit window. EditRow resolves the row to its
 * task, lets EditOptionsFor work out from the row's kind whether the split page shows and which
 * size the preview takes, and passes both on to EditTask. The model is only read, and nothing is
 * kept between calls.
 */
#include "ui/edit/EditRow.h"

#include "backends/FrameGeometry.h"
#include "engine/ConvertTask.h"
#include "ui/tasklist/TaskListModel.h"

namespace reelcast {

namespace {

// The output size of a merge item at the merge profile's frame size; empty without a picture.
std::optional<QSize> ItemOutputSize(const TVideoConvertTask& item, std::int32_t width,
                                    std::int32_t height) {
    const TVideoInfoReader& info = item.VideoInfo;
    // Guards the read of videoStreams[0] below; an item without a video stream gets no size.
    if (info.videoCount < 1)
        return std::nullopt;
    TFrameGeometry g;
    g.SetSourceSize(info.videoStreams[0].width, info.videoStreams[0].height);
    g.SetOutputSize(width, height);
    g.SetCrop(item.Crop);
    g.SetMode(item.ZoomMode);
    g.ComputeGeometry();
    if (g.Empty())
        return std::nullopt;
    return QSize(g.OutputWidth, g.OutputHeight);
}

}  // namespace

TEditOptions EditOptionsFor(const TTaskListModel& model, const QModelIndex& row, int volume) {
    TEditOptions options;
    options.Volume = volume;
    const TRowKind kind = model.KindOf(row);
    if (kind != TRowKind::Merge && kind != TRowKind::MergedItem)
        return options;
    options.ShowSplitPage = false;
    if (kind != TRowKind::MergedItem)
        return options;
    const auto* merge = dynamic_cast<const TVideoMergeTask*>(model.OwningTaskOf(row));
    const TVideoConvertTask* edited = model.EditTargetOf(row);
    if (!merge || !edited)
        return options;
    // A negative index means that no item is checked; there is then no leader and no override.
    const int first = merge->FirstCheckedItem();
    const TVideoConvertTask* leader = first >= 0 ? merge->ItemAt(first) : nullptr;
    std::int32_t width = 0, height = 0;
    merge->Profile.GetFrameSize(width, height);
    const bool fixed = width > 0 && height > 0;
    // The leader needs no override for itself, and a fixed profile size, say 1280 x 720, needs
    // none for any item.
    if (leader && leader != edited && !fixed)
        options.OverrideSize = ItemOutputSize(*leader, width, height);
    return options;
}

bool EditRow(QWidget* owner, const TTaskListModel& model, const QModelIndex& row, int volume) {
    TVideoConvertTask* task = row.isValid() ? model.EditTargetOf(row) : nullptr;
    if (!task)
        return false;
    return EditTask(owner, *task, EditOptionsFor(model, row, volume));
}

}  // namespace reelcast

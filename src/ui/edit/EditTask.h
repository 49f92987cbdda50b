#pragma once

#include <QSize>
#include <optional>

class QWidget;

namespace reelcast {

class TConvertTaskBase;

// How the main window opens the edit window for a row.
struct TEditOptions {
    // The size every item of a merge previews at, in place of the profile's.
    std::optional<QSize> OverrideSize;
    // Merges and their items are not split item by item.
    bool ShowSplitPage = true;
    // The settings frame's volume.
    int Volume = 100;
};

// Opens the edit window for the task; true when OK wrote crop, zoom and split into it (Cancel
// leaves it as it was). The task's controller is released when the window closes.
[[nodiscard]] bool EditTask(QWidget* owner, TConvertTaskBase& task,
                            const TEditOptions& options = {});

}  // namespace reelcast

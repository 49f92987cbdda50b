/*
 * Plain arithmetic without widgets: finds which button positions fit a row and what space the
 * overflow button gets.
 */
#include "ui/formatbar/FormatRowLayout.h"

#include <algorithm>

namespace reelcast {

TFormatRowLayout PlanFormatRow(int count, int rowWidth, int buttonWidth, int moreMinWidth,
                               int selected) {
    TFormatRowLayout layout;
    count = std::max(count, 0);
    rowWidth = std::max(rowWidth, 0);
    if (buttonWidth <= 0)
        return layout;
    int shown = count;
    if (static_cast<long long>(count) * buttonWidth > rowWidth) {
        // With 10 buttons of 80, a row of 500 and a minimum of 120, (500 - 120) / 80 gives 4
        // slots; the overflow button starts at 320 and is 180 wide.
        shown = std::max(rowWidth - moreMinWidth, 0) / buttonWidth;
        layout.ShowMore = true;
        layout.MoreLeft = shown * buttonWidth;
        layout.MoreWidth = rowWidth - layout.MoreLeft;
    }
    for (int i = 0; i < shown; ++i)
        layout.Slots.push_back(i);
    if (shown > 0 && selected >= shown && selected < count)
        layout.Slots.back() = selected;
    return layout;
}

}  // namespace reelcast

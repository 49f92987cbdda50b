#pragma once

#include <vector>

namespace reelcast {

// Where a category's format buttons go in a row of a given width.
struct TFormatRowLayout {
    // Format positions in slot order: slot i starts at i * button width.
    std::vector<int> Slots;
    bool ShowMore = false;  // not every format fits: "More Formats..." takes the rest of the row
    int MoreLeft = 0;
    int MoreWidth = 0;
};

// Lays out count buttons of buttonWidth from the left. When they do not all fit, as many as fit
// beside a "More Formats..." button of at least moreMinWidth show, and the selected format (-1 for
// none), when it would be hidden, takes the place of the rightmost one shown.
TFormatRowLayout PlanFormatRow(int count, int rowWidth, int buttonWidth, int moreMinWidth,
                               int selected);

}  // namespace reelcast

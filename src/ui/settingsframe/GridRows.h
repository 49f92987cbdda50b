#pragma once

#include <memory>

#include "ui/settingsframe/GridRow.h"

namespace reelcast {

class TProfile;
class TProfileItem;

// The rows of a profile under their category bands ("General", "Video Options", "Audio
// Options", "Expert Options" with "Expert Video Options" and "Expert Audio Options" nested in
// it), each with its editor, state and the value its item holds. Rows of a list without a band
// of its own sit hidden at the top. The root is not a row of its own.
std::unique_ptr<TGridRow> BuildGridRows(const TProfile& profile);

// A parameter row for one item, as it is built before any plug-in rule applies.
std::unique_ptr<TGridRow> MakeParameterRow(TProfileItem& item);

// Puts an item's value into a row the way the grid shows it: the text of the first candidate
// with that value, a number for the spin editors, 1 or 0 for yes/no, else the value itself.
void ShowItemValue(TGridRow& row);

}  // namespace reelcast

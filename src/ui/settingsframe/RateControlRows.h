#pragma once

#include "profiles/Profile.h"

namespace reelcast {

class TSettingsGrid;

// The rate control the grid's "ratecontrol" row shows now, committed or not; an average bit rate
// where the profile has no such row.
TRateControl ShownRateControl(const TSettingsGrid& grid);

// A profile that offers both ways shows the row of the one chosen: "b" for an average bit rate,
// "crf" for a constant quality.
void ApplyRateControlRows(TSettingsGrid& grid);

}  // namespace reelcast

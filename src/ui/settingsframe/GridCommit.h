#pragma once

namespace reelcast {

struct TGridRow;
struct TGridPlugins;
class TProfile;

// Writes one parameter row into its item by the profile's kind: the candidate value behind a
// shown text, plug-in identifiers and positions for the Windows Media and RealMedia rows, else
// the text itself. A lookup that finds nothing leaves the item as it was.
void CommitRow(const TGridRow& row, const TProfile& profile, const TGridPlugins& plugins);

}  // namespace reelcast

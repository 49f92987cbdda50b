#pragma once

namespace reelcast {
class TResourceForm;
}

namespace reelcast::bench {

// Readies the program the way its start-up does before the main window shows: the program data
// from the program folder and every look the windows wear, held by resources. Reports on stderr
// and returns false when the program data cannot be read.
bool StartLikeTheProgram(TResourceForm& resources, const char* benchName);

}  // namespace reelcast::bench

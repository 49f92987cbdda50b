#include "engine/ProgramStart.h"

#include "backends/DecoderModeTables.h"
#include "core/FreedMemory.h"
#include "core/OutputFile.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/ShellHelpers.h"
#include "profiles/OwnProfiles.h"
#include "profiles/ProfileDeploy.h"

namespace reelcast {

TProgramDataResult LoadProgramData(TLibraryLogs logs) {
    ShareMallocArenas();  // before any library starts a thread
    RouteLibraryLogs(logs);
    TProductInfo& info = ProductInfo();
    if (!info.LoadProductInfo(ProductInfoFilePath(), true))
        return TProgramDataResult::ProductInfoMissing;
    const QString folder = GetProgramFolder();
    const bool catalogue =
        GetProfileDeploy().LoadFromFile(folder + info.ProfilePath + QStringLiteral("RCDeploy.xpf"));
    if (catalogue)
        AddOwnProfiles(GetProfileDeploy());
    // The map is read even without a catalogue: the program still starts far enough to say so.
    // Without either file every extension takes the default mode.
    static_cast<void>(LoadDecoderModeTables());
    // Clock clips of runs that were killed.
    if (const QString temp = GetTempFolder(); !temp.isEmpty())
        RemoveStaleTemporaries(temp);
    return catalogue ? TProgramDataResult::Loaded : TProgramDataResult::CatalogueUnreadable;
}

}  // namespace reelcast

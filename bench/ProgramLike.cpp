/*
 * Points the program at the folder compiled in as REELCAST_PROGRAM_DIR, loads the program data,
 * then has the caller's form load its looks. A failed data load returns before the form is
 * touched.
 */
#include "ProgramLike.h"

#include <cstdio>

#include "core/ProgramFolder.h"
#include "engine/ProgramStart.h"
#include "ui/resources/ResourceForm.h"

namespace reelcast::bench {

bool StartLikeTheProgram(TResourceForm& resources, const char* benchName) {
    SetProgramFolder(QStringLiteral(REELCAST_PROGRAM_DIR "/"));
    if (LoadProgramData() != TProgramDataResult::Loaded) {
        std::fprintf(stderr, "%s: the program data cannot be read\n", benchName);
        return false;
    }
    resources.LoadSkins();
    resources.SizeCatalogLists();
    resources.LoadCategoryIcons();
    resources.LoadFormatIcons();
    resources.LoadProfileIcons();
    resources.LoadFixedPictures();
    return true;
}

}  // namespace reelcast::bench

/*
 * Maps the error number of a failed write to a kind of failure and attaches the path concerned; a
 * failed reservation takes the same route unless its folder was at fault.
 */
#include "backends/Failure.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/Folders.h"

namespace reelcast {

TFailure OutputFailure(int error, const QString& path) {
    TFailure f;
    // FFmpeg negates its errnos: on Linux -28 becomes 28, ENOSPC, and meets its case below.
    error = std::abs(error);
    switch (error) {
        case 0:
            // Leaves before Subject is set, so the failure stays as constructed.
            return f;
        case ENOSPC:
        case EDQUOT:
            f.Kind = TFailureKind::NoSpace;
            break;
        case EFBIG:
            f.Kind = TFailureKind::OutputTooLarge;
            break;
        case ENAMETOOLONG:
            f.Kind = TFailureKind::NameTooLong;
            break;
        default:
            f.Kind = TFailureKind::OutputUnwritable;
            // Codes beyond the system's are the encoder library's own.
            f.Why = error < 4096 ? SystemWords(error)
                                 : QStringLiteral("the encoder could not write it");
            break;
    }
    f.Subject = path;
    return f;
}

TFailure ReserveFailure(const TOutputFile& file, const QString& wanted) {
    // Here the folder is what failed, so its path is passed on instead of the wanted name.
    if (file.FolderFailed())
        return FolderFailure(file.Error(), file.Folder());
    return OutputFailure(file.Error(), wanted);
}

}  // namespace reelcast

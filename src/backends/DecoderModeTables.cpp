/*
 * Finds the two decoder table files, loads them into the program-wide map and stores an edited
 * table. Saving goes one of two ways, by where the user's files live: the whole table into the
 * program folder, or only the differences into the user's folder.
 */
#include "backends/DecoderModeTables.h"

#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "core/FileReplace.h"
#include "core/Folders.h"
#include "core/Installation.h"
#include "core/ProgramFolder.h"

namespace reelcast {

namespace {

const QString kTableFile = QStringLiteral("DecoderMode.cfg");

// Removes the user's copy; one that is not there is no error. A link goes, not what it names.
int RemoveUserCopy(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

}  // namespace

QString ShippedDecoderModeTablePath() {
    return GetProgramFolder() + kTableFile;
}

QString UserDecoderModeTablePath() {
    return UserConfigFolder() + kTableFile;
}

bool LoadDecoderModeTables() {
    return GetDecoderModeMap().LoadLayered(ShippedDecoderModeTablePath(),
                                           UserDecoderModeTablePath());
}

TDecoderModeSaving SaveDecoderModeTables(const TDecoderModeMap& edited,
                                         const TDecoderModeMap& shipped) {
    const QString userPath = UserDecoderModeTablePath();
    if (UserFilesBesideProgram(GetProgramFolder())) {
        const QString path = ShippedDecoderModeTablePath();
        // Saved before the user's copy goes: if this fails, that copy still holds the changes.
        if (const int error = edited.Save(path))
            return {path, error};
        return {userPath, RemoveUserCopy(userPath)};
    }
    const QByteArray changes = edited.ChangesText(shipped);
    if (changes.isEmpty())
        return {userPath, RemoveUserCopy(userPath)};
    // Made only when there is something to keep; a failure here names the folder, not the file.
    if (const int error = MakeFolderPath(UserConfigFolder()))
        return {UserConfigFolder(), error};
    return {userPath, ReplaceFile(userPath, changes)};
}

}  // namespace reelcast

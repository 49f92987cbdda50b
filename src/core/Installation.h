#pragma once

#include <QString>

namespace reelcast {

// The file that an installation puts into the program folder. Such a folder is shared by the
// machine's users and belongs to the package manager, so nothing a user edits goes there, even
// for a user who could write it.
inline constexpr const char* kInstallationMarker = "Installation.cfg";

// Whether the system's package manager owns the program folder: it holds the installation
// marker, or it lies in /usr outside /usr/local, the distribution's own tree. The package
// database is never asked: that would start a process of one distribution's tools at every start
// and read a database that can take seconds, where these two facts are on the file system.
[[nodiscard]] bool IsPackageInstallation(const QString& programFolder);
// The same decision from the facts: the folder's path with its links resolved (ending in "/"),
// and whether the marker is there.
[[nodiscard]] bool PackageOwnsFolder(const QString& resolvedFolder, bool hasMarker);

// Whether the files a user edits (the settings, the decoder table) live beside the program: only
// in a folder that the user can write and no package owns.
[[nodiscard]] bool UserFilesBesideProgram(const QString& programFolder);

// The user's own folder for the program's files, $XDG_CONFIG_HOME/Reelcast/ (by default
// ~/.config/Reelcast/), ending in "/". It may not exist yet.
QString UserConfigFolder();

}  // namespace reelcast

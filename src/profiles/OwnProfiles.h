#pragma once

// Profiles of the user's own: files under $XDG_DATA_HOME/Reelcast/profiles/ (by default
// ~/.local/share/Reelcast/profiles/), shown in the catalogue as the category "My Profiles", one
// format per container. Every one of them passed the profile rules when it was written and is
// checked again when the catalogue reads it; the shipped profiles are never written.
#include <QString>
#include <QStringList>

#include "core/Result.h"
#include "profiles/Profile.h"

namespace reelcast {

class TProfileDeploy;

inline constexpr const char* kOwnProfilesCaption = "My Profiles";

// The folder of the user's own profiles, ending in "/"; empty when there is no home to hold it.
QString OwnProfileFolder();

// The file name (no folder) a profile named name is kept under: letters, digits, "-" and "_"
// only, never a path, never hidden, at most 64 characters before ".xml".
QString OwnProfileFileName(const QString& name);

// Whether path is a file directly inside the own profile folder.
[[nodiscard]] bool IsOwnProfileFile(const QString& path);

// Saves a copy of profile named name, described as description, into the own profile folder;
// path is the file written. Refused when the copy breaks a profile rule or name is empty. An
// existing own profile of the same file name is replaced only when replace says so.
[[nodiscard]] TResult SaveOwnProfile(const TProfile& profile, const QString& name,
                                     const QString& description, bool replace, QString& path);

// Reads a profile file from anywhere and keeps a copy of it in the own profile folder under a
// file name of its own (never replacing one); path is the file written. Refused, naming the
// parameter, when it breaks a profile rule; SourceUnreadable when it is no profile file.
[[nodiscard]] TResult ImportOwnProfile(const QString& source, QString& path);

// Writes the profile to target, anywhere the user chooses.
[[nodiscard]] TResult ExportProfile(const TProfile& profile, const QString& target);

// Removes an own profile file; refused for any other file.
[[nodiscard]] TResult DeleteOwnProfile(const QString& path);

// Drops the catalogue's "My Profiles" category and, when the own profile folder holds usable
// profiles, adds it again at the end, read from the folder.
void AddOwnProfiles(TProfileDeploy& deploy);

}  // namespace reelcast

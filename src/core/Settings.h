#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/Installation.h"

namespace reelcast {

// Which decoders read the sources, chosen for the whole program. Stored as its number.
enum class TUsingDecodingMode : std::int8_t {
    Automatic = 0,  // as the decoder mode map says for each file
    BuiltInOnly = 1,
    DirectShowOnly = 2,
};

// The user settings shared by many windows; the other keys of the settings file are read and
// written on the spot by the window that owns them.
struct RCSettings {
    QString OutputFolder;    // ends in "/"
    QString SnapshotFolder;  // ends in "/"
    bool Shutdown = false;
    bool PreviewMovie = true;
    int SimultaneousTasks = 1;  // conversions at once in a batch, 1 to the number of cores
    TUsingDecodingMode UsingDecodingMode = TUsingDecodingMode::Automatic;
    // Each output is read back and checked before its task is called converted.
    bool VerifyOutputs = true;
    // What the file held that could not be used, and what is used instead, for the user.
    QStringList Notes;

    bool operator==(const RCSettings&) const = default;
};

// The instance, loaded from the settings file on first use.
RCSettings& GetSettings();
// Writes the instance to the settings file, keeping it; does nothing when it does not exist.
// False when the file could not be written.
[[nodiscard]] bool SaveSettings();
// Writes the instance to the settings file and destroys it; does nothing when it does not exist.
// False when the file could not be written; the instance is destroyed either way.
[[nodiscard]] bool SaveAndFreeSettings();

// The settings file: beside the program, or in the user's configuration folder
// ($XDG_CONFIG_HOME/Reelcast/) when the program folder cannot be written or is an installation
// (UserFilesBesideProgram).
QString GetSettingsFilePath();
QString ChooseSettingsFilePath(const QString& programFolder, bool besideProgram,
                               const QString& userConfigFolder, const QString& configFile);

}  // namespace reelcast

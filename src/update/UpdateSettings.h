#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include "update/ControlFile.h"

namespace reelcast {

// Everything an update check and an update need to know about the running program.
struct TUpdateSettings {
    QUrl ControlFileUrl;
    QByteArray PublicKey;  // raw Ed25519 public key
    QString RunningVersion;
    QString RunningBuild;
    QString ProgramFolder;   // ends in "/"
    QString ExecutableName;  // the file started after an update
    QString LogPath;         // empty: nothing is logged
    QString DownloadPage;    // offered when no other is published
    // The system's package manager installed the program and brings its updates: nothing is
    // checked, downloaded or installed (IsPackageInstallation).
    bool FromPackageManager = false;
    int InactivityMs = 30000;
    int ControlFileTotalMs = 60000;
    int PackageTotalMs = 0;  // the whole package download; 0 for PackageDeadlineMs of its size

    // From the product information, the program folder and the settings folder; in a package
    // installation without a log.
    static TUpdateSettings FromProductInfo();
};

// A newer version, its verified control file and what the wizard shows.
struct TUpdateOffer {
    TUpdateSettings Settings;
    TUpdateControl Control;
    QString WhatsNew;
    QString DownloadPage;
    bool ProgramFolderWritable = false;
};

// True when files can be created in folder. Asked of the program folder and of its parent, where
// the staging folder goes.
[[nodiscard]] bool IsFolderWritable(const QString& folder);
[[nodiscard]] bool CanReplaceProgramFolder(const QString& programFolder);

// The folder that holds programFolder, without a trailing "/".
QString ParentFolder(const QString& programFolder);

}  // namespace reelcast

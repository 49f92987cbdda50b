/*
 * Gathers what an update needs to know about the running program into one TUpdateSettings, and
 * probes whether its folders can be changed. FromProductInfo reports no error: a value it cannot
 * decode stays empty, and the code that uses it must refuse it.
 */
#include "update/UpdateSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "core/Installation.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "update/UpdateLog.h"

namespace reelcast {

TUpdateSettings TUpdateSettings::FromProductInfo() {
    const TProductInfo& info = ProductInfo();
    TUpdateSettings s;
    s.ControlFileUrl = QUrl(info.WebUpdateControlFileURL, QUrl::StrictMode);
    // Text that is not clean base64 leaves PublicKey empty, and CheckOffer in Updater.cpp then
    // refuses it by its size.
    auto key = QByteArray::fromBase64Encoding(info.UpdatePublicKey.toLatin1(),
                                              QByteArray::AbortOnBase64DecodingErrors);
    if (key)
        s.PublicKey = key.decoded;
    s.RunningVersion = info.ApplicationVersion;
    s.RunningBuild = info.ApplicationBuild;
    s.ProgramFolder = GetProgramFolder();
    s.FromPackageManager = IsPackageInstallation(s.ProgramFolder);
    s.ExecutableName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    s.LogPath = s.FromPackageManager ? QString() : UpdateLogPath();
    s.DownloadPage = info.WebSiteURL;
    return s;
}

bool IsFolderWritable(const QString& folder) {
    if (!QFileInfo(folder).isDir())
        return false;
    // Really creating a file also catches a read-only mount, which permission bits would not show;
    // the probe is deleted when it goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-probe-XXXXXX")));
    return probe.open();
}

QString ParentFolder(const QString& programFolder) {
    QDir dir(programFolder);
    dir.cdUp();
    return dir.absolutePath();
}

bool CanReplaceProgramFolder(const QString& programFolder) {
    return IsFolderWritable(programFolder) && IsFolderWritable(ParentFolder(programFolder));
}

}  // namespace reelcast

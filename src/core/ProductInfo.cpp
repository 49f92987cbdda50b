/*
 * Fills a struct of product names, paths and addresses from one ini-style data file, over defaults
 * its initializers already hold. ReadDataFile brings the file into memory and undoes the XOR when
 * asked; LoadProductInfo parses those bytes into the fields. ProductInfo hands out the one shared
 * instance, so the load must come before other code reads a value that the file can change.
 */
#include "core/ProductInfo.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/ScrambleKey.h"
#include "core/ShellHelpers.h"

namespace reelcast {

TProductInfo& ProductInfo() {
    static TProductInfo info;
    return info;
}

std::optional<QByteArray> ReadDataFile(const QString& path, bool scrambled) {
    // A folder at path fails this test too, so it counts as absent, not as unreadable.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    QByteArray bytes = file.readAll();
    // readAll gives no failure result of its own, so a short or empty array is trusted only after
    // this check.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("Cannot read " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    // XOR with the same key both scrambles and restores: 0x41 becomes 0xE6, and 0xE6 becomes 0x41
    // again.
    if (scrambled)
        for (char& b : bytes)
            b = static_cast<char>(static_cast<unsigned char>(b) ^ kScrambleKey);
    return bytes;
}

QString ProductInfoFilePath() {
    // A fresh TProductInfo supplies the default ProfilePath, so the answer stays the same after a
    // load has changed the shared instance.
    return GetProgramFolder() + TProductInfo{}.ProfilePath + QStringLiteral("RCVersion.xpf");
}

bool TProductInfo::LoadProductInfo(const QString& path, bool scrambled) {
    const std::optional<QByteArray> bytes = ReadDataFile(path, scrambled);
    if (!bytes)
        return false;

    {
        // Read in memory: a copy in a shared temporary folder could be swapped under us.
        const IniFile ini(IniFile::TInMemory{}, *bytes);
        const QString env = QStringLiteral("Environment");
        auto read = [&](const char* key, QString& field) {
            field = ini.ReadString(env, QString::fromLatin1(key), field);
        };
        read("ApplicationName", ApplicationName);
        read("ApplicationVersion", ApplicationVersion);
        read("ApplicationBuild", ApplicationBuild);
        read("SkinPath", SkinPath);
        read("ApplicationIcon", ApplicationIcon);
        read("ProfilePath", ProfilePath);
        read("HelpFile", HelpFile);
        read("ConfigFile", ConfigFile);
        read("DefaultOutputFolder", DefaultOutputFolder);
        read("WebSiteURL", WebSiteURL);
        read("SupportURL", SupportURL);
        read("ProdcutURL", ProdcutURL);
        read("WebUpdateControlFileURL", WebUpdateControlFileURL);
        read("UpdatePublicKey", UpdatePublicKey);
        ShowPSPMenuItem = ini.ReadBool(env, QStringLiteral("ShowPSPMenuItem"), ShowPSPMenuItem);
    }
    return true;
}

}  // namespace reelcast

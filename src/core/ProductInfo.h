#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace reelcast {

// What the program knows about itself, from the scrambled "RCVersion.xpf".
struct TProductInfo {
    QString ApplicationName = QStringLiteral("Reelcast");
    QString ApplicationVersion = QStringLiteral("3.5.0");
    QString ApplicationBuild = QStringLiteral("20080101");
    QString HelpFile;
    QString ApplicationIcon = QStringLiteral("AppIcon.ico");
    QString SupportURL = QStringLiteral("mailto:support@reelcast.org");
    QString ProdcutURL = QStringLiteral("https://www.reelcast.org/");
    QString WebSiteURL = QStringLiteral("https://www.reelcast.org/");
    QString WebUpdateControlFileURL;
    // Base64 of the raw Ed25519 key that update control files must be signed with.
    QString UpdatePublicKey;
    bool ShowPSPMenuItem = false;
    QString SkinPath = QStringLiteral("Skin/");
    QString DefaultOutputFolder = QStringLiteral("My Videos");
    QString ConfigFile;
    QString ProfilePath = QStringLiteral("profiles/");

    // False only when the file does not exist; then nothing changes. Keys the file lacks keep
    // their current values. Throws std::runtime_error when an existing file cannot be read.
    [[nodiscard]] bool LoadProductInfo(const QString& path, bool scrambled);
};

// The program-wide instance.
TProductInfo& ProductInfo();

// The bytes of a data file, unscrambled when asked; nullopt when the file does not exist.
// Throws std::runtime_error when it exists but cannot be read.
std::optional<QByteArray> ReadDataFile(const QString& path, bool scrambled);

// Where "RCVersion.xpf" is looked for: always under the default profile folder, since it is read
// before any other value is known.
QString ProductInfoFilePath();

}  // namespace reelcast

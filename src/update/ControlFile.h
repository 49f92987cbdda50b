#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace reelcast {

// The published description of a release, read from the update control file (docs/updates.md).
// Every field but Signature is covered by the signature, exactly as written in the file.
struct TUpdateControl {
    QString Version;
    QString Build;
    QString WhatsNew;  // as written: "\n" stands for a line break, "\\" for a backslash
    QString WhatsNewURL;
    QString PackageURL;
    QString PackageSize;    // as written; see PackageBytes
    QString PackageSHA256;  // as written; see PackageDigest
    QString DownloadPageURL;
    QByteArray Signature;  // raw Ed25519 signature

    // Decoded forms of the fields above.
    QString WhatsNewText() const;
    qint64 PackageBytes() const;       // valid once parsed
    QByteArray PackageDigest() const;  // 64 lower-case hex digits
};

struct TControlFileParse {
    std::optional<TUpdateControl> Control;
    QString Error;  // why the file was refused, for the user and the log
};

// Files larger than this are refused unread.
inline constexpr qint64 kMaxControlFileSize = 64 * 1024;
// Packages larger than this are refused.
inline constexpr qint64 kMaxPackageSize = qint64(4) * 1024 * 1024 * 1024;

// Reads the section "Update". Keys compare without regard to case; keys the program does not know
// are ignored, never used. A missing required key, a key given twice, a size that is not a
// positive whole number, a digest that is not 64 hex digits or a signature that is not base64 of
// 64 bytes refuses the file.
TControlFileParse ParseControlFile(const QByteArray& text);

// The bytes the signature covers.
QByteArray SignedMessage(const TUpdateControl& control);

// True when the control's signature was made by the private half of publicKey (32 raw bytes).
[[nodiscard]] bool VerifyControlSignature(const TUpdateControl& control,
                                          const QByteArray& publicKey);

// The text with key set to value in the section "Update" (replacing the key's line, or adding one
// at the end of the section, or adding the section). For the signing tool.
QByteArray SetControlFileValue(const QByteArray& text, const QString& key, const QString& value);

}  // namespace reelcast

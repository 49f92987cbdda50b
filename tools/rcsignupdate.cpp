// Signs update control files for Reelcast releases; see docs/updates.md.
//
//   rcsignupdate new-key PRIVATE.pem
//       makes a key pair, writes the private key (never overwriting a file) and prints the line
//       "UpdatePublicKey=..." for data/profiles/RCVersion.ini
//   rcsignupdate public-key PRIVATE.pem
//       prints that line again
//   rcsignupdate sign PRIVATE.pem CONTROL.ini [PACKAGE.tar.gz]
//       fills PackageSize and PackageSHA256 from the package when one is given, then signs the
//       control file in place
//   rcsignupdate verify PUBLIC-KEY-BASE64 CONTROL.ini [PACKAGE.tar.gz]
//       checks a control file (and the package) as the program will
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <optional>

#include "update/ControlFile.h"
#include "update/UpdateCrypto.h"

using namespace reelcast;

namespace {

// Exit code 2 means a wrong call, apart from the 1 that Fail returns when a command could not be
// carried out or a check did not pass.
int Usage() {
    std::fprintf(stderr,
                 "usage: rcsignupdate new-key PRIVATE.pem\n"
                 "       rcsignupdate public-key PRIVATE.pem\n"
                 "       rcsignupdate sign PRIVATE.pem CONTROL.ini [PACKAGE.tar.gz]\n"
                 "       rcsignupdate verify PUBLIC-KEY-BASE64 CONTROL.ini [PACKAGE.tar.gz]\n");
    return 2;
}

// Returns the exit code, so that a command can report and leave in one statement.
int Fail(const QString& text) {
    std::fprintf(stderr, "rcsignupdate: %s\n", qPrintable(text));
    return 1;
}

// No value means that the file could not be opened; an empty file gives an empty array instead.
std::optional<QByteArray> ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// What the control file says about a package: its length in bytes and its SHA-256 digest as hex
// text.
struct PackageFacts {
    qint64 size = 0;
    QByteArray sha256;
};

// Reads blocks of 1 MiB (1 << 20 bytes), so a large package is never held in memory whole. Size
// and digest come from the same bytes read, so they cannot disagree. An empty file skips the loop
// and gives size 0 with the digest of no bytes.
std::optional<PackageFacts> MeasurePackage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    TSha256 hash;
    PackageFacts facts;
    while (!file.atEnd()) {
        const QByteArray block = file.read(1 << 20);
        // An empty block alone is no failure; only together with a file error does it end the
        // measuring without a result.
        if (block.isEmpty() && file.error() != QFileDevice::NoError)
            return std::nullopt;
        hash.Add(block.constData(), block.size());
        facts.size += block.size();
    }
    facts.sha256 = hash.FinishHex();
    return facts;
}

// The line goes to standard output and messages of failure to standard error, so the key can be
// captured by itself.
void PrintPublicKey(const QByteArray& key) {
    std::printf("UpdatePublicKey=%s\n", key.toBase64().constData());
}

int NewKey(const QString& path) {
    const auto pair = GenerateSigningKeyPair();
    if (!pair)
        return Fail(QStringLiteral("no key could be made"));
    // O_EXCL makes the call fail when the path exists, so test and creation are one step and an
    // existing key is never lost. Mode 0600 gives access to the owner alone from the moment the
    // file exists.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return Fail(QStringLiteral("%1 exists or cannot be made").arg(path));
    const auto size = static_cast<size_t>(pair->PrivateKeyPem.size());
    // A write that stores only part of the key counts as failed.
    const bool written =
        ::write(fd, pair->PrivateKeyPem.constData(), size) == static_cast<ssize_t>(size);
    // close stands first so that it runs even when the write failed. Its own result counts too,
    // since an error in writing may be reported only then.
    if (::close(fd) != 0 || !written)
        return Fail(QStringLiteral("%1 cannot be written").arg(path));
    // Printed last, so a public key appears only once its private key has been written.
    PrintPublicKey(pair->PublicKey);
    return 0;
}

int PublicKey(const QString& path) {
    const auto pem = ReadFile(path);
    // A file that cannot be read and one that holds no usable key both end as no value, and so
    // share one message.
    const auto key = pem ? PublicKeyOf(*pem) : std::nullopt;
    if (!key)
        return Fail(QStringLiteral("%1 is not an Ed25519 private key").arg(path));
    PrintPublicKey(*key);
    return 0;
}

// Works on the text in memory and writes it back only at the end, so a failure before that leaves
// the control file as it was.
int Sign(const QString& keyPath, const QString& controlPath, const QString& packagePath) {
    const auto pem = ReadFile(keyPath);
    // The public key is worked out only to prove that the private key is usable before going on.
    if (!pem || !PublicKeyOf(*pem))
        return Fail(QStringLiteral("%1 is not an Ed25519 private key").arg(keyPath));
    auto text = ReadFile(controlPath);
    if (!text)
        return Fail(QStringLiteral("%1 cannot be read").arg(controlPath));
    // Without a package, the size and digest already in the control file stay and are signed as
    // they are.
    if (!packagePath.isEmpty()) {
        const auto facts = MeasurePackage(packagePath);
        if (!facts)
            return Fail(QStringLiteral("%1 cannot be read").arg(packagePath));
        *text =
            SetControlFileValue(*text, QStringLiteral("PackageSize"), QString::number(facts->size));
        *text = SetControlFileValue(*text, QStringLiteral("PackageSHA256"),
                                    QString::fromLatin1(facts->sha256));
    }
    // A placeholder signature lets the file parse; the real one replaces it.
    *text = SetControlFileValue(
        *text, QStringLiteral("Signature"),
        QString::fromLatin1(QByteArray(kEd25519SignatureSize, '\0').toBase64()));
    // Parsing applies the same rules as reading an update, so a control file with a missing or
    // malformed field is refused here and not signed.
    const TControlFileParse parsed = ParseControlFile(*text);
    if (!parsed.Control)
        return Fail(parsed.Error);
    // The message is built from the parsed fields, not from the raw text. The placeholder can
    // therefore be replaced afterwards without breaking the signature.
    const auto signature = SignEd25519(*pem, SignedMessage(*parsed.Control));
    if (!signature)
        return Fail(QStringLiteral("signing failed"));
    *text = SetControlFileValue(*text, QStringLiteral("Signature"),
                                QString::fromLatin1(signature->toBase64()));
    // QSaveFile writes to a temporary file and replaces the control file only on commit. A failed
    // write leaves the old one in place.
    QSaveFile out(controlPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(*text) != text->size() || !out.commit())
        return Fail(QStringLiteral("%1 cannot be written").arg(controlPath));
    std::printf("signed %s\n", qPrintable(controlPath));
    return 0;
}

// Checks in order the key, the form of the control file, its signature and then the package, and
// stops at the first that fails.
int Verify(const QString& publicKey, const QString& controlPath, const QString& packagePath) {
    // With this option a character outside base64 makes the decoding fail; by default it would be
    // skipped and a mistyped key could pass as another one.
    const auto key = QByteArray::fromBase64Encoding(publicKey.toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != kEd25519PublicKeySize)
        return Fail(QStringLiteral("the public key is not base64 of 32 bytes"));
    const auto text = ReadFile(controlPath);
    if (!text)
        return Fail(QStringLiteral("%1 cannot be read").arg(controlPath));
    const TControlFileParse parsed = ParseControlFile(*text);
    if (!parsed.Control)
        return Fail(parsed.Error);
    if (!VerifyControlSignature(*parsed.Control, key.decoded))
        return Fail(QStringLiteral("the signature does not match"));
    // Comes after the signature check, so the size and digest compared here are already known to
    // be those that were signed.
    if (!packagePath.isEmpty()) {
        const auto facts = MeasurePackage(packagePath);
        if (!facts)
            return Fail(QStringLiteral("%1 cannot be read").arg(packagePath));
        if (facts->size != parsed.Control->PackageBytes() ||
            facts->sha256 != parsed.Control->PackageDigest())
            return Fail(QStringLiteral("the package does not match its size and checksum"));
    }
    std::printf("verified %s\n", qPrintable(controlPath));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Even the shortest command needs a file: program name, command and path make argc 3.
    if (argc < 3)
        return Usage();
    const QString command = QString::fromLocal8Bit(argv[1]);
    // Gives an empty string past the last argument, which Sign and Verify take to mean that no
    // package was given.
    const auto arg = [&](int i) { return i < argc ? QString::fromLocal8Bit(argv[i]) : QString(); };
    if (command == QLatin1String("new-key") && argc == 3)
        return NewKey(arg(2));
    if (command == QLatin1String("public-key") && argc == 3)
        return PublicKey(arg(2));
    // With argc 4 there is no argv[4] to use, so arg(4) is empty and the package step is skipped.
    if (command == QLatin1String("sign") && (argc == 4 || argc == 5))
        return Sign(arg(2), arg(3), arg(4));
    if (command == QLatin1String("verify") && (argc == 4 || argc == 5))
        return Verify(arg(2), arg(3), arg(4));
    // Reached for an unknown command and for a known one with the wrong number of arguments.
    return Usage();
}

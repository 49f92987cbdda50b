/*
 * Prepares what the update tests work with: an installed program, packages of a new release,
 * signed control files and a server that offers them. A control file is put together as text, read
 * by the program's own parser, signed from the parsed result and then published beside its
 * package. Packages come either from libarchive, entry by entry with freely chosen kinds, or from
 * the system's tar for an ordinary folder. Other helpers record a folder's content and list what
 * lies beside the program, so that a test can compare before and after.
 */
#include "UpdateFixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <memory>

#include "update/ControlFile.h"

namespace reelcast::test {

namespace {

// Lets a unique_ptr free the libarchive writer however the function is left; the next type does
// the same for entries.
struct ArchiveWriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// Creates missing parent folders and replaces an existing file. A failed assertion returns only
// from this helper: the test is marked as failed, but the caller goes on.
void WriteFile(const QString& path, const QByteArray& content, bool executable) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                            QFileDevice::ExeOther);
}

// The script writes its version into started.txt beside itself, so StartScript("old") leaves "old"
// there and a test can tell which program was started. The version stands in single quotes and
// must not contain one.
QByteArray StartScript(const QByteArray& version) {
    return "#!/bin/sh\nprintf '%s\\n' '" + version + "' > \"$(dirname \"$0\")/started.txt\"\n";
}

}  // namespace

QByteArray MakeTarGz(const std::vector<ArchiveEntry>& entries) {
    // A fixed 8 MiB for the compressed result; a larger archive makes libarchive report an error,
    // which the expectations catch. The buffer and the count are declared before the writer
    // because it keeps pointers to both.
    QByteArray buffer(8 * 1024 * 1024, '\0');
    size_t used = 0;
    const std::unique_ptr<archive, ArchiveWriteFree> writer(archive_write_new());
    archive* a = writer.get();
    EXPECT_EQ(archive_write_add_filter_gzip(a), ARCHIVE_OK);
    EXPECT_EQ(archive_write_set_format_pax_restricted(a), ARCHIVE_OK);
    EXPECT_EQ(
        archive_write_open_memory(a, buffer.data(), static_cast<size_t>(buffer.size()), &used),
        ARCHIVE_OK);
    for (const ArchiveEntry& e : entries) {
        const std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), e.path.toUtf8().constData());
        switch (e.kind) {
            case ArchiveEntry::Kind::File:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_perm(entry.get(), e.executable ? 0755 : 0644);
                // The size belongs to the header, so it must be set before the header is written,
                // and exactly that many bytes must follow.
                archive_entry_set_size(entry.get(), e.content.size());
                break;
            case ArchiveEntry::Kind::Folder:
                archive_entry_set_filetype(entry.get(), AE_IFDIR);
                archive_entry_set_perm(entry.get(), 0755);
                break;
            case ArchiveEntry::Kind::Symlink:
                archive_entry_set_filetype(entry.get(), AE_IFLNK);
                archive_entry_set_perm(entry.get(), 0777);
                // For a link, the content is the path it points to, and no data follows the
                // header.
                archive_entry_set_symlink(entry.get(), e.content.constData());
                break;
        }
        EXPECT_EQ(archive_write_header(a, entry.get()), ARCHIVE_OK);
        if (e.kind == ArchiveEntry::Kind::File) {
            EXPECT_EQ(
                archive_write_data(a, e.content.constData(), static_cast<size_t>(e.content.size())),
                e.content.size());
        }
    }
    // Closing writes the end of the archive and the last compressed bytes, so the used count is
    // final only now. The buffer is then cut from 8 MiB to that length.
    EXPECT_EQ(archive_write_close(a), ARCHIVE_OK);
    buffer.truncate(static_cast<qsizetype>(used));
    return buffer;
}

// The archive is written beside the folder, so tar doesn't pack its own output; the path must not
// end in a slash for that. Packing "." from inside gives names without the folder's own name. The
// archive stays on disk for the caller to remove.
QByteArray TarFolder(const QString& folder) {
    const QString out = folder + QStringLiteral(".tar.gz");
    QProcess tar;
    tar.start(QStringLiteral("tar"),
              {QStringLiteral("-czf"), out, QStringLiteral("-C"), folder, QStringLiteral(".")});
    EXPECT_TRUE(tar.waitForFinished(60000));
    EXPECT_EQ(tar.exitCode(), 0) << tar.readAllStandardError().toStdString();
    return TempDir::Read(out);
}

UpdateFixture::UpdateFixture() {
    QDir().mkpath(ProgramFolder());
}

// Made once and shared by all tests in the process, so what one call signs can be checked with the
// key from another.
const TSigningKeyPair& UpdateFixture::Keys() {
    static const TSigningKeyPair keys = *GenerateSigningKeyPair();
    return keys;
}

const TSigningKeyPair& UpdateFixture::OtherKeys() {
    static const TSigningKeyPair keys = *GenerateSigningKeyPair();
    return keys;
}

// Describes an installed 3.5.0 that looks for updates on the test server. The log lies in the root
// folder beside the program, which is why LeftBesideProgram leaves it out.
TUpdateSettings UpdateFixture::Settings() const {
    TUpdateSettings s;
    s.ControlFileUrl = server_.Url("/update.ini");
    s.PublicKey = Keys().PublicKey;
    s.RunningVersion = QStringLiteral("3.5.0");
    s.RunningBuild = QStringLiteral("20261216");
    s.ProgramFolder = ProgramFolder();
    s.ExecutableName = kProgramName;
    s.LogPath = root_.File(QStringLiteral("WUPDATE.LOG"));
    s.DownloadPage = QStringLiteral("https://www.reelcast.org/");
    s.InactivityMs = 10000;
    s.ControlFileTotalMs = 20000;
    return s;
}

// Chosen to differ from MakeNewPackage in each way that matters: the program and library are in
// both, old.xml only here, new.xml only there, and the ini file is not in the package at all.
void UpdateFixture::MakeOldProgram() {
    WriteFile(ProgramFolder() + kProgramName, StartScript("old"), true);
    WriteFile(ProgramFolder() + QStringLiteral("lib/libcodec.so"), "old library", false);
    WriteFile(ProgramFolder() + QStringLiteral("profiles/old.xml"), "old profile", false);
    WriteFile(ProgramFolder() + QStringLiteral("Reelcast.ini"), "[Settings]\nShutdown=0\n", false);
}

QByteArray UpdateFixture::MakeNewPackage(const QString& version) {
    const QString tree = root_.File(QStringLiteral("release-") + version);
    WriteFile(tree + u'/' + kProgramName, StartScript(version.toUtf8()), true);
    WriteFile(tree + QStringLiteral("/lib/libcodec.so"), "new library " + version.toUtf8(), false);
    WriteFile(tree + QStringLiteral("/profiles/new.xml"), "new profile", false);
    const QByteArray package = TarFolder(tree);
    // The folder and its archive are both removed, as LeftBesideProgram would otherwise list them
    // as leftovers.
    QDir(tree).removeRecursively();
    QFile::remove(tree + QStringLiteral(".tar.gz"));
    return package;
}

// The size and hash are taken from the package given here, so a test can serve other bytes to get
// a mismatch. The extra lines must end in a line break, or the signature line would be joined to
// them.
QByteArray UpdateFixture::SignedControl(const QString& version, const QByteArray& package,
                                        const QByteArray& extraLines, QUrl packageUrl,
                                        const TSigningKeyPair& keys) const {
    if (packageUrl.isEmpty())
        packageUrl = server_.Url("/pkg/reelcast.tar.gz");
    TSha256 hash;
    hash.Add(package.constData(), package.size());
    QByteArray text = "; published for the test\n[Update]\nVersion=" + version.toUtf8() +
                      "\nBuild=20270101\nWhatsNew=Faster starts.\\nSmaller files.\n"
                      "PackageURL=" +
                      packageUrl.toEncoded() +
                      "\nPackageSize=" + QByteArray::number(package.size()) +
                      "\nPackageSHA256=" + hash.FinishHex() +
                      "\nDownloadPageURL=https://www.reelcast.org/download/\n" + extraLines;
    // Gives the parser a signature of the right length, 64 bytes, so that the text can be read
    // before the real one exists.
    const QByteArray placeholder = "Signature=" + QByteArray(64, '\0').toBase64() + '\n';
    const TControlFileParse parsed = ParseControlFile(text + placeholder);
    EXPECT_TRUE(parsed.Control) << parsed.Error.toStdString();
    if (!parsed.Control)
        return {};
    // What is signed is built from the parsed fields, not from the raw text, so it follows the
    // parser's reading of them. The final text then carries this signature in its last line.
    const auto signature = SignEd25519(keys.PrivateKeyPem, SignedMessage(*parsed.Control));
    EXPECT_TRUE(signature);
    return text + "Signature=" + signature.value_or(QByteArray()).toBase64() + '\n';
}

// Makes an offer without running a check: the signature is not verified, and the folder is
// declared writable without being tested.
TUpdateOffer UpdateFixture::OfferFor(const QByteArray& controlText) const {
    const TControlFileParse parsed = ParseControlFile(controlText);
    EXPECT_TRUE(parsed.Control) << parsed.Error.toStdString();
    TUpdateOffer offer;
    offer.Settings = Settings();
    offer.Control = parsed.Control.value_or(TUpdateControl{});
    offer.WhatsNew = offer.Control.WhatsNewText();
    offer.ProgramFolderWritable = true;
    return offer;
}

// The package is served at the address SignedControl writes by default, so the two paths must stay
// the same.
void UpdateFixture::Publish(const QString& version, const QByteArray& package) {
    server_.Set("/update.ini", HttpResponse::Ok(SignedControl(version, package)));
    server_.Set("/pkg/reelcast.tar.gz", HttpResponse::Ok(package));
}

// Maps each file's relative path to its content, so snapshots of two different folders can be
// compared directly. Hidden files are included, but an empty folder leaves no trace.
QMap<QString, QByteArray> UpdateFixture::Snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QByteArray content = TempDir::Read(path);
        if (it.fileInfo().isExecutable())
            content += "+x";
        files.insert(QDir(folder).relativeFilePath(path), content);
    }
    return files;
}

QStringList UpdateFixture::LeftBesideProgram() const {
    // Lists the root folder without its two expected entries, so an empty result means nothing was
    // left behind. Hidden names are included, and the dot entries are left out because they would
    // always be there.
    QStringList names =
        QDir(root_.Path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("Reelcast"));
    names.removeAll(QStringLiteral("WUPDATE.LOG"));
    return names;
}

}  // namespace reelcast::test

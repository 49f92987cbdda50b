#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QMap>
#include <QString>
#include <QUrl>
#include <vector>

#include "support/FakeDesktop.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"
#include "update/UpdateCrypto.h"
#include "update/UpdateSettings.h"

namespace reelcast::test {

// One entry of a hand-made archive.
struct ArchiveEntry {
    enum class Kind { File, Folder, Symlink };
    QString path;
    QByteArray content;  // the link target for Symlink
    Kind kind = Kind::File;
    bool executable = false;
};

// A .tar.gz built entry by entry, so that tests can make packages no tar command would write.
QByteArray MakeTarGz(const std::vector<ArchiveEntry>& entries);
// A .tar.gz of a folder's contents made with the system's tar command, as a maker would.
QByteArray TarFolder(const QString& folder);

// The name of the program started after an update in these tests.
inline const QString kProgramName = QStringLiteral("reelcast-test");

// A program folder beside which updates are staged, a local server publishing a release, and a
// key pair made for the test.
class UpdateFixture : public ::testing::Test {
  protected:
    UpdateFixture();

    QString ProgramFolder() const { return root_.Path() + QStringLiteral("Reelcast/"); }
    TUpdateSettings Settings() const;

    // The files of the running (old) program: a program that writes "old", a library, the user's
    // settings.
    void MakeOldProgram();
    // A package whose program writes version into "started.txt" beside itself when run.
    QByteArray MakeNewPackage(const QString& version);

    // Publishes a control file for package (its size and digest filled in) signed with the test
    // key, and the package at "/pkg/reelcast.tar.gz".
    void Publish(const QString& version, const QByteArray& package);
    QByteArray SignedControl(const QString& version, const QByteArray& package,
                             const QByteArray& extraLines = {}, QUrl packageUrl = {},
                             const TSigningKeyPair& keys = Keys()) const;
    // An offer of the control text as the wizard would get it, without the check's own refusals.
    TUpdateOffer OfferFor(const QByteArray& controlText) const;

    // Every file under folder, relative path -> content, with "+x" appended to executables.
    static QMap<QString, QByteArray> Snapshot(const QString& folder);
    // Entries in the folder holding the program folder, other than the program folder itself.
    QStringList LeftBesideProgram() const;
    QByteArray Log() const { return TempDir::Read(root_.File(QStringLiteral("WUPDATE.LOG"))); }

    static const TSigningKeyPair& Keys();
    static const TSigningKeyPair& OtherKeys();

    TempDir root_;
    HttpTestServer server_;
    FakeDesktop desktop_;
};

}  // namespace reelcast::test

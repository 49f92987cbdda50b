// Where an edited decoder table is kept: beside the program in a build tree, as the user's copy
// over the shipped table elsewhere, and never by removing the old file first.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <iostream>
#include <optional>

#include "backends/DecoderModeTables.h"
#include "core/IniFile.h"
#include "core/Installation.h"
#include "core/ProgramFolder.h"
#include "support/FreshHome.h"
#include "support/ReadOnlyFolder.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

const QByteArray kShipped =
    "[Default]\nDefaultDecoderMode=0\n"
    "[Ext]\n.avi=\n.mkv=\n.wmv=\n"
    "[.avi]\nNote=AVI\nDecoderMode=0\n"
    "[.mkv]\nNote=Matroska\nDecoderMode=2\n"
    "[.wmv]\nNote=Windows Media\nDecoderMode=1\n";

// A small file system mounted over folder while it lives; root only.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(const QString& folder) : folder_(QFile::encodeName(folder)) {
        mounted_ =
            ::geteuid() == 0 && ::mount("tmpfs", folder_.constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallFileSystem() {
        if (mounted_)
            static_cast<void>(::umount2(folder_.constData(), MNT_DETACH));
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool Mounted() const { return mounted_; }

  private:
    QByteArray folder_;
    bool mounted_ = false;
};

class DecoderModeTablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetProgramFolder(program_.Path());
        program_.Write("DecoderMode.cfg", kShipped);
        ASSERT_TRUE(shipped_.Load(ShippedDecoderModeTablePath()));
        edited_ = shipped_;
        ASSERT_TRUE(edited_.Remove(".wmv"));
        edited_.SetItem({".flv", "Flash", 3});
        edited_.SetDefaultMode(BuiltInOnly);
    }
    void TearDown() override {
        GetDecoderModeMap() = TDecoderModeMap{};
        SetProgramFolder({});
    }
    QString UserCopy() const { return home_.File(".config/Reelcast/DecoderMode.cfg"); }
    // Whatever else the save left in the user's folder: a temporary file would show here.
    QStringList UserFolderEntries() const {
        return QDir(home_.File(".config/Reelcast"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    void WriteUserCopy(const QByteArray& text) const {
        ASSERT_TRUE(QDir().mkpath(home_.File(".config/Reelcast")));
        QFile file(UserCopy());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }
    // The shipped table is as it came, and the program reads the edited table back.
    void ExpectKeptInTheUsersCopy() {
        EXPECT_EQ(TempDir::Read(ShippedDecoderModeTablePath()), kShipped);
        EXPECT_EQ(UserFolderEntries(), QStringList{"DecoderMode.cfg"});
        ASSERT_TRUE(LoadDecoderModeTables());
        EXPECT_TRUE(GetDecoderModeMap() == edited_);
    }

    FreshHome home_;
    TempDir program_;
    TDecoderModeMap shipped_;
    TDecoderModeMap edited_;
};

}  // namespace

TEST_F(DecoderModeTablesTest, TheTablesArTheProgramFoldersAndTheUsersConfigurationFolders) {
    EXPECT_EQ(ShippedDecoderModeTablePath(), program_.File("DecoderMode.cfg"));
    EXPECT_EQ(UserDecoderModeTablePath(), UserCopy());
}

// In a build tree the table beside the program is the one edited; the user's copy, which the
// edited table holds already, goes, so that it cannot undo the edit at the next start.
TEST_F(DecoderModeTablesTest, BesideAWritableProgramTheWholeTableIsSavedThere) {
    WriteUserCopy("[Ext]\n.wmv=\n[.wmv]\nDecoderMode=3\n");

    const TDecoderModeSaving saved = SaveDecoderModeTables(edited_, shipped_);
    EXPECT_EQ(saved.Error, 0) << saved.Path.toStdString();
    EXPECT_EQ(TempDir::Read(ShippedDecoderModeTablePath()), edited_.TableText());
    EXPECT_FALSE(QFileInfo::exists(UserCopy()));
    ASSERT_TRUE(LoadDecoderModeTables());
    EXPECT_TRUE(GetDecoderModeMap() == edited_);
}

// An installation's folder, even a writable one, and a folder this user cannot write keep the
// shipped table as it is: what the user changed goes into the user's copy.
TEST_F(DecoderModeTablesTest, AnInstallationKeepsTheEditsInTheUsersCopy) {
    program_.Write(kInstallationMarker, "");
    const TDecoderModeSaving saved = SaveDecoderModeTables(edited_, shipped_);
    EXPECT_EQ(saved.Error, 0);
    EXPECT_EQ(saved.Path, UserCopy());
    const IniFile copy(UserCopy());
    EXPECT_EQ(copy.ReadSection("Ext"), QStringList{".flv"});
    EXPECT_EQ(copy.ReadSection("Removed"), QStringList{".wmv"});
    ExpectKeptInTheUsersCopy();
}

TEST_F(DecoderModeTablesTest, AReadOnlyProgramFolderKeepsTheEditsInTheUsersCopy) {
    const ReadOnlyFolder readOnly(program_.Path());
    if (!readOnly.ReadOnly())
        GTEST_SKIP() << "no folder can be made read-only here";
    EXPECT_FALSE(UserFilesBesideProgram(program_.Path()));
    const TDecoderModeSaving saved = SaveDecoderModeTables(edited_, shipped_);
    EXPECT_EQ(saved.Error, 0) << saved.Path.toStdString();
    ExpectKeptInTheUsersCopy();
}

// The shipped table again: the user's copy goes, and the program reads the shipped one.
TEST_F(DecoderModeTablesTest, NoChangesRemoveTheUsersCopy) {
    program_.Write(kInstallationMarker, "");
    ASSERT_EQ(SaveDecoderModeTables(edited_, shipped_).Error, 0);
    ASSERT_TRUE(QFileInfo::exists(UserCopy()));
    const TDecoderModeSaving restored = SaveDecoderModeTables(shipped_, shipped_);
    EXPECT_EQ(restored.Error, 0);
    EXPECT_FALSE(QFileInfo::exists(UserCopy()));
    ASSERT_TRUE(LoadDecoderModeTables());
    EXPECT_TRUE(GetDecoderModeMap() == shipped_);
    // None to remove is no error either.
    EXPECT_EQ(SaveDecoderModeTables(shipped_, shipped_).Error, 0);
}

// A save that fails leaves the user's copy as it was: on a full file system (where removing the
// old copy first would have made room for nothing and lost it) and in a folder that cannot be
// written.
TEST_F(DecoderModeTablesTest, AFailedSaveKeepsTheOldTable) {
    program_.Write(kInstallationMarker, "");
    const QString folder = home_.File(".config/Reelcast");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Larger than the old copy by more pages than the file system has.
    for (int i = 0; i < 200; ++i)
        edited_.SetItem({QStringLiteral(".x%1").arg(i), QString(40, u'n'), 2});
    ASSERT_GT(edited_.ChangesText(shipped_).size(), 8192);
    TDecoderModeMap old = shipped_;
    old.SetItem({".old", "kept", 1});
    const QByteArray oldCopy = old.ChangesText(shipped_);

    enum class Fault { FullFileSystem, ReadOnlyFolder };
    for (const Fault fault : {Fault::FullFileSystem, Fault::ReadOnlyFolder}) {
        const bool full = fault == Fault::FullFileSystem;
        SCOPED_TRACE(full ? "full" : "read-only");
        std::optional<SmallFileSystem> small;
        if (full) {
            small.emplace(folder);
            if (!small->Mounted()) {
                std::cout << "a small file system cannot be mounted here\n";
                continue;
            }
        }
        WriteUserCopy(oldCopy);
        if (full) {
            // What is left of the file system is taken, a page at a time.
            QFile filler(folder + "/filler");
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray page(4096, 'f');
            while (filler.write(page) == page.size()) {
            }
        }
        TDecoderModeSaving saved;
        {
            std::optional<ReadOnlyFolder> readOnly;
            if (!full) {
                readOnly.emplace(folder);
                if (!readOnly->ReadOnly()) {
                    std::cout << "no folder can be made read-only here\n";
                    continue;
                }
            }
            saved = SaveDecoderModeTables(edited_, shipped_);
        }
        EXPECT_EQ(saved.Path, UserCopy());
        EXPECT_EQ(saved.Error, full ? ENOSPC : ::geteuid() == 0 ? EROFS : EACCES);
        EXPECT_EQ(TempDir::Read(UserCopy()), oldCopy);
        EXPECT_FALSE(UserFolderEntries().join(' ').contains(".DecoderMode.cfg."))
            << UserFolderEntries().join(' ').toStdString();
        ASSERT_TRUE(LoadDecoderModeTables());
        EXPECT_TRUE(GetDecoderModeMap() == old);
    }
}

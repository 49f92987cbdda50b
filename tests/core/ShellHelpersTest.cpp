/*
 * Checks two small helpers: the one that splits text at a delimiter into trimmed, non-empty parts,
 * and the one that names the system's temporary folder.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "core/ShellHelpers.h"
#include "support/TempDir.h"

using namespace reelcast;

struct SplitCase {
    const char* text;
    char delimiter;
    QStringList expected;
};

class SplitTextTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTextTest, SplitsAsDocumented) {
    const SplitCase& c = GetParam();
    // The list starts with an entry to show that SplitText appends and does not clear what the
    // caller already has.
    QStringList list{QStringLiteral("kept")};
    SplitText(QString::fromUtf8(c.text), QChar::fromLatin1(c.delimiter), list);
    EXPECT_EQ(list, QStringList{QStringLiteral("kept")} + c.expected);
}

// Spaces are cut only at the ends of a part, so "a  b" keeps both of its own, and parts that are
// empty after trimming are dropped: ";;" adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTextTest,
    ::testing::Values(SplitCase{"*.avi; *.mpg;;*.wmv ", ';', {"*.avi", "*.mpg", "*.wmv"}},
                      SplitCase{"a  b;c", ';', {"a  b", "c"}}, SplitCase{"", ';', {}},
                      SplitCase{";;", ';', {}}, SplitCase{"   ", ';', {}},
                      SplitCase{"  x  ", ';', {"x"}},
                      SplitCase{"a,b ,, c d ,", ',', {"a", "b", "c d"}},
                      SplitCase{"one", ';', {"one"}}));

class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        oldTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp_.Path().toUtf8());
    }
    void TearDown() override { qputenv("TMPDIR", oldTmp_); }
    QStringList Entries() const {
        return QDir(tmp_.Path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    test::TempDir tmp_;
    QByteArray oldTmp_;
};

TEST_F(TempFolderTest, TempFolderIsTheSystemsAndEndsInSlash) {
    // The expected path is canonical: links in TMPDIR must come out resolved, with one slash
    // added.
    EXPECT_EQ(GetTempFolder(), QFileInfo(tmp_.Path()).canonicalFilePath() + u'/');
}

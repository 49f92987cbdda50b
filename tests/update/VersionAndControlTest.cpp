/*
 * Pins down the rules an update must meet before it is downloaded: how versions compare, which
 * addresses and redirects are allowed, and how control files are parsed, verified and edited. The
 * version and address rules are plain functions run over tables of cases. The control file tests
 * start from a text that the fixture signs with its test key, then change one thing and expect
 * either a broken signature or a refusal with a telling reason.
 */
#include <gtest/gtest.h>

#include <QUrl>

#include "UpdateFixture.h"
#include "support/QtPrint.h"
#include "update/ControlFile.h"
#include "update/UrlRules.h"
#include "update/Version.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// One comparison; newer is the expected answer to whether published should replace running.
struct VersionCase {
    const char* running;
    const char* published;
    bool newer;
};

// Parts compare as numbers: 3.10.0 is above 3.5.0 because 10 > 5, though as text "10" sorts before
// "5". A version that is not exactly three plain numbers counts as not newer, on either side:
// "3.6" as the running version gives false even against 9.9.9. 99999999999 does not fit a 32-bit
// integer and is refused as well, not wrapped round.
const VersionCase kVersionCases[] = {
    {"3.5.0", "3.5.0", false}, {"3.5.0", "3.6.0", true},    {"3.5.0", "4.0.0", true},
    {"3.6.0", "3.5.9", false}, {"3.5.0", "3.6", false},     {"3.5.0", "3.5.1", true},
    {"3.5.0", "3.10.0", true}, {"3.5.0", "3.6.0.1", false}, {"3.5.0", "3.x.0", false},
    {"3.5.0", "4..0", false},  {"3.5.0", " 4.0.0", false},  {"3.5.0", "99999999999.0.0", false},
    {"3.6", "9.9.9", false},   {"4.0.0", "3.99.99", false},
};

}  // namespace

TEST(VersionTest, PublishedVersionMustParseAndBeStrictlyHigher) {
    for (const VersionCase& c : kVersionCases)
        EXPECT_EQ(IsNewerVersion(QString::fromLatin1(c.running), QString::fromLatin1(c.published)),
                  c.newer)
            << c.running << " vs " << c.published;
}

TEST(VersionTest, PartsAreWholeNumbers) {
    const auto v = ParseVersion(QStringLiteral("3.10.7"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Major, 3);
    EXPECT_EQ(v->Minor, 10);
    EXPECT_EQ(v->Patch, 7);
    // Two parts are not filled up with a zero, and an empty string is no version either.
    EXPECT_FALSE(ParseVersion(QStringLiteral("3.6")));
    EXPECT_FALSE(ParseVersion(QString()));
}

TEST(UrlRulesTest, HttpsOrLoopbackOnlyAndNoDowngrade) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://www.reelcast.org/update.ini", true},
        {"http://www.reelcast.org/update.ini", false},
        {"http://127.0.0.1:8080/update.ini", true},
        {"http://127.8.9.10/update.ini", true},
        {"http://[::1]:99/u.ini", true},
        {"http://localhost/u.ini", true},
        {"http://10.0.0.1/u.ini", false},
        {"ftp://www.reelcast.org/u.ini", false},
        {"file:///etc/passwd", false},
        {"https://user:pw@www.reelcast.org/u.ini", false},
        {"update.ini", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAllowedUpdateUrl(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;

    const QUrl https(QStringLiteral("https://www.reelcast.org/a"));
    EXPECT_TRUE(IsAllowedRedirect(https, QUrl(QStringLiteral("https://cdn.reelcast.org/b"))));
    // This target would be allowed as a first address. It is refused here because a download begun
    // over https must stay on https.
    EXPECT_FALSE(IsAllowedRedirect(https, QUrl(QStringLiteral("http://127.0.0.1/b"))));
    EXPECT_FALSE(IsAllowedRedirect(QUrl(QStringLiteral("http://127.0.0.1/a")),
                                   QUrl(QStringLiteral("http://www.reelcast.org/b"))));
    // Going from loopback http to https is a step up and so allowed.
    EXPECT_TRUE(IsAllowedRedirect(QUrl(QStringLiteral("http://127.0.0.1/a")),
                                  QUrl(QStringLiteral("https://www.reelcast.org/b"))));
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ControlFileTest : public UpdateFixture {};

TEST_F(ControlFileTest, SignedFileReadsBackAndVerifies) {
    const QByteArray text = SignedControl(QStringLiteral("3.6.0"), "package bytes");
    const TControlFileParse parsed = ParseControlFile(text);
    ASSERT_TRUE(parsed.Control) << parsed.Error.toStdString();
    const TUpdateControl& c = *parsed.Control;
    EXPECT_EQ(c.Version, "3.6.0");
    EXPECT_EQ(c.Build, "20270101");
    EXPECT_EQ(c.WhatsNewText(), "Faster starts.\nSmaller files.");
    // "package bytes" is 13 characters long, and the fixture fills in the size from the package
    // itself.
    EXPECT_EQ(c.PackageBytes(), 13);
    EXPECT_EQ(c.DownloadPageURL, "https://www.reelcast.org/download/");
    EXPECT_TRUE(VerifyControlSignature(c, Keys().PublicKey));
    // The same untouched file fails with another key, so the check depends on who signed and not
    // only on the contents being well formed.
    EXPECT_FALSE(VerifyControlSignature(c, OtherKeys().PublicKey));
}

TEST_F(ControlFileTest, ChangingAnySignedFieldBreaksTheSignature) {
    const TUpdateControl original =
        *ParseControlFile(SignedControl(QStringLiteral("3.6.0"), "package bytes")).Control;
    // Walks through pointers to the string members, so one loop body can change each field in
    // turn. A field added to the signed ones needs a place in this list to be tested.
    for (QString TUpdateControl::*field :
         {&TUpdateControl::Version, &TUpdateControl::Build, &TUpdateControl::WhatsNew,
          &TUpdateControl::WhatsNewURL, &TUpdateControl::PackageURL, &TUpdateControl::PackageSize,
          &TUpdateControl::PackageSHA256, &TUpdateControl::DownloadPageURL}) {
        // A fresh copy each round, so exactly one field differs from what was signed.
        TUpdateControl changed = original;
        changed.*field += u'1';
        EXPECT_FALSE(VerifyControlSignature(changed, Keys().PublicKey));
    }
    // Unknown keys are not signed and not used, so adding one changes nothing.
    const TControlFileParse extra = ParseControlFile(
        SignedControl(QStringLiteral("3.6.0"), "package bytes") + "Mirror=https://evil/\n");
    ASSERT_TRUE(extra.Control);
    EXPECT_TRUE(VerifyControlSignature(*extra.Control, Keys().PublicKey));
}

TEST_F(ControlFileTest, MalformedFilesAreRefusedWithAReason) {
    // Each row changes this valid text in one place, apart from the last, so the reason found
    // belongs to that change.
    const QByteArray good = SignedControl(QStringLiteral("3.6.0"), "package bytes");
    // Renaming Signature leaves the file without one. PackageSize takes only plain decimal digits,
    // so -13 and 0x0d are both refused. Adding version=9.9.9 counts as a second Version, as key
    // names ignore case. The last row is one byte over the size limit.
    struct Case {
        QByteArray text;
        const char* reason;
    } cases[] = {
        {QByteArray(good).replace("Signature=", "Sig="), "not signed"},
        {QByteArray(good).replace("Signature=", "Signature=!!"), "signature"},
        {QByteArray(good).replace("Version=3.6.0\n", ""), "\"Version\""},
        {QByteArray(good).replace("PackageSize=13", "PackageSize=-13"), "size"},
        {QByteArray(good).replace("PackageSize=13", "PackageSize=0x0d"), "size"},
        {QByteArray(good).replace("PackageSHA256=", "PackageSHA256=ab"), "checksum"},
        {good + "version=9.9.9\n", "twice"},
        {QByteArray(good).replace("[Update]", "[Other]"), "lacks"},
        {QByteArray(good).replace("Build=", "Build"), "damaged"},
        {QByteArray(kMaxControlFileSize + 1, ';'), "too large"},
    };
    for (const Case& c : cases) {
        const TControlFileParse parsed = ParseControlFile(c.text);
        EXPECT_FALSE(parsed.Control) << c.reason;
        EXPECT_TRUE(parsed.Error.contains(QLatin1String(c.reason))) << parsed.Error.toStdString();
    }
}

TEST(ControlFileEditTest, SetValueReplacesOrAddsInTheUpdateSection) {
    const QByteArray text = "[Other]\nVersion=1\n[Update]\nversion=3.5.0\nBuild=1\n\n[Tail]\nA=1\n";
    // The key is found whatever its case and written back as the caller spells it. The Version in
    // [Other] stays, as only the [Update] section is edited.
    const QByteArray replaced = SetControlFileValue(text, QStringLiteral("Version"), "3.6.0");
    EXPECT_EQ(replaced, "[Other]\nVersion=1\n[Update]\nVersion=3.6.0\nBuild=1\n\n[Tail]\nA=1\n");
    // A new key goes after the last entry of the section, before the blank line that parts it from
    // [Tail].
    const QByteArray added = SetControlFileValue(text, QStringLiteral("Signature"), "x");
    EXPECT_EQ(added,
              "[Other]\nVersion=1\n[Update]\nversion=3.5.0\nBuild=1\nSignature=x\n\n"
              "[Tail]\nA=1\n");
    // With no section to edit, one is made first.
    EXPECT_EQ(SetControlFileValue("", QStringLiteral("Version"), "1.0.0"),
              "[Update]\nVersion=1.0.0\n");
}

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include "support/TempDir.h"

namespace {

QString Picture(const reelcast::test::TempDir& dir, const QString& name, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.File(name);
    // QImage::save does not create folders, so the one for names such as "dark/TShown.png" is made
    // first.
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(image.save(path));
    return path;
}

}  // namespace

// A mark becomes a figure when its window's picture exists and disappears when it does not, so
// the guide never shows a missing picture; pictures no longer shown are removed.
TEST(HelpGuideTest, ShowsThePicturesThatExistAndLeavesOutTheRest) {
    reelcast::test::TempDir source, shots, out;
    source.Write("guide.html",
                 "<p>Before</p>\n<!--picture TShown | The shown <window>.-->\n"
                 "<p>Between</p>\n<!--picture TMissing | Not made yet.-->\n<p>After</p>\n");
    source.Write("guide.css", "body {}");
    // The size 40 by 30 must come back as the width and height of the img tag. The picture under
    // dark/ becomes the source element.
    Picture(shots, "TShown.png", {40, 30});
    Picture(shots, "dark/TShown.png", {40, 30});
    // Left in the output folder as if by an earlier run, with no mark naming it, so the tool must
    // delete it.
    Picture(out, "images/TOld.png", {4, 4});

    QProcess tool;
    tool.start(REELCAST_BUILD_DIR "/tools/helpguide", {source.Path(), shots.Path(), out.Path()});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const QString page = QString::fromUtf8(reelcast::test::TempDir::Read(out.File("index.html")));
    // The caption becomes the alt text, with its angle brackets escaped so that they cannot break
    // the tag.
    EXPECT_TRUE(
        page.contains("<img src=\"images/TShown.png\" width=\"40\" height=\"30\" "
                      "alt=\"The shown &lt;window&gt;.\">"));
    EXPECT_TRUE(page.contains("<source srcset=\"images/dark/TShown.png\""));
    EXPECT_FALSE(page.contains("TMissing"));
    EXPECT_FALSE(page.contains("Not made yet"));
    EXPECT_FALSE(page.contains("<!--picture"));
    for (const char* text : {"Before", "Between", "After"})
        EXPECT_TRUE(page.contains(text)) << text;
    EXPECT_TRUE(QFileInfo(out.File("images/TShown.png")).isFile());
    EXPECT_TRUE(QFileInfo(out.File("images/dark/TShown.png")).isFile());
    EXPECT_FALSE(QFileInfo::exists(out.File("images/TOld.png")));
    EXPECT_TRUE(QFileInfo(out.File("guide.css")).isFile());
}

// A build that made no pictures (no tests built) shows those kept beside the guide's text; a
// picture this build made wins over the kept one, and no empty folder is left behind.
TEST(HelpGuideTest, ShowsKeptPicturesWhereTheBuildMadeNone) {
    reelcast::test::TempDir source, shots, out;
    source.Write("guide.html",
                 "<!--picture TKept | Kept.-->\n<!--picture TRemade | Made again.-->\n");
    source.Write("guide.css", "body {}");
    Picture(source, "pictures/TKept.png", {20, 10});
    Picture(source, "pictures/TRemade.png", {20, 10});
    Picture(shots, "TRemade.png", {60, 50});

    QProcess tool;
    tool.start(REELCAST_BUILD_DIR "/tools/helpguide", {source.Path(), shots.Path(), out.Path()});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const QString page = QString::fromUtf8(reelcast::test::TempDir::Read(out.File("index.html")));
    EXPECT_TRUE(page.contains("<img src=\"images/TKept.png\" width=\"20\" height=\"10\""));
    EXPECT_TRUE(page.contains("<img src=\"images/TRemade.png\" width=\"60\" height=\"50\""));
    EXPECT_EQ(QImage(out.File("images/TKept.png")).size(), QSize(20, 10));
    EXPECT_FALSE(QFileInfo::exists(out.File("images/dark")));
}

/*
 * Checks how TResourceForm fills its picture lists from the skin folder under the program folder.
 * The fixture points the program folder at a temporary directory, and the tests write plain
 * one-colour pictures there, call the load methods and then read back positions, sizes and a
 * pixel's colour to tell which file landed where. Catalogue icons are looked up by file name,
 * while the fixed pictures are looked up by enum position. Pictures have to be on disk before the
 * load call that should find them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QImage>
#include <QPixmap>

#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "support/TempDir.h"
#include "ui/resources/FixedPictures.h"
#include "ui/resources/ResourceForm.h"

using namespace reelcast;

namespace {

// A program folder of its own with a skin folder the test fills.
class ResourceFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Product info and program folder are shared by the whole process, so each test sets them
        // before it creates a form, and TearDown resets them while dir_ still exists.
        ProductInfo() = TProductInfo{};
        SetProgramFolder(dir_.Path());
    }
    void TearDown() override {
        SetProgramFolder({});
        ProductInfo() = TProductInfo{};
    }
    // Takes a path relative to Skin, creates its folders, and lets the extension choose the file
    // format. A failed save is recorded but does not end the test.
    QString Picture(const QString& relative, const QColor& color, QSize size = {8, 8}) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = dir_.File("Skin/" + relative);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // One pixel is enough because the pictures are filled evenly. The ratio multiplies the pixels
    // asked for: 32 x 32 at 2.0 asks for 64 x 64.
    static QColor ColorOf(const QIcon& icon, QSize size, qreal ratio = 1.0) {
        return icon.pixmap(size, ratio).toImage().pixelColor(0, 0);
    }

    test::TempDir dir_;
};

// Each pair becomes one format holding a single profile: first the format's icon, then the
// profile's.
TCategoryInfo Category(const QString& icon, std::vector<std::pair<QString, QString>> formats) {
    TCategoryInfo c;
    c.IconFileName = icon;
    for (const auto& [formatIcon, profileIcon] : formats) {
        TFormatInfo f;
        f.IconFileName = formatIcon;
        TProfileInfo p;
        p.IconFileName = profileIcon;
        f.Profiles.push_back(p);
        c.Formats.push_back(f);
    }
    return c;
}

}  // namespace

TEST_F(ResourceFormTest, CatalogueIconsAreLoadedOncePerNameFromTheLastCategoryOn) {
    Picture("Icons/video.png", Qt::red);
    Picture("Icons/audio.png", Qt::green);
    Picture("Icons/shared.png", Qt::blue);
    Picture("Icons/mp3.png", Qt::yellow);
    // This file really exists, so the -1 expected for its profile name below cannot be put down to
    // a missing file.
    Picture("Images/secret.png", Qt::black);
    TProfileDeploy deploy;
    deploy.Categories.push_back(Category(
        "video.png", {{"shared.png", "shared.png"}, {"missing.png", "../Images/secret.png"}}));
    deploy.Categories.push_back(
        Category("audio.png", {{"mp3.png", "mp3.png"}, {"shared.png", ""}}));

    TResourceForm resources;
    resources.LoadCategoryIcons(deploy);
    resources.LoadFormatIcons(deploy);
    resources.LoadProfileIcons(deploy);

    // The last category is taken first, so audio.png gets 0 and video.png 1. Formats follow the
    // same order, forwards within a category: mp3.png 0, shared.png 1, and the later shared.png
    // adds nothing.
    EXPECT_EQ(resources.CategoryIconIndex("audio.png"), 0);
    EXPECT_EQ(resources.CategoryIconIndex("video.png"), 1);
    EXPECT_EQ(resources.CatalogImageList.Count(), 2);
    // Two formats naming one file share its entry.
    EXPECT_EQ(resources.FormatIconIndex("mp3.png"), 0);
    EXPECT_EQ(resources.FormatIconIndex("shared.png"), 1);
    // A name without a file takes no entry, so the count stays at 2.
    EXPECT_EQ(resources.FormatIconIndex("missing.png"), -1);
    EXPECT_EQ(resources.FormatIconImageList.Count(), 2);
    EXPECT_EQ(ColorOf(resources.FormatIconImageList.Icon(1), {8, 8}), QColor(Qt::blue));
    EXPECT_EQ(resources.ProfileIconIndex("mp3.png"), 0);
    EXPECT_EQ(resources.ProfileIconIndex("shared.png"), 1);
    // A name that leaves the icon folder is never read.
    EXPECT_EQ(resources.ProfileIconIndex("../Images/secret.png"), -1);
    EXPECT_EQ(resources.ProfilesPngImageList.Count(), 2);

    // Loading again starts from empty lists.
    resources.LoadFormatIcons(TProfileDeploy{});
    // The names must go together with the pictures, or an old index would point into an empty
    // list.
    EXPECT_EQ(resources.FormatIconImageList.Count(), 0);
    EXPECT_EQ(resources.FormatIconIndex("mp3.png"), -1);
}

TEST_F(ResourceFormTest, CatalogueListsTakeTheCatalogueSizesWithinLimits) {
    TProfileDeploy deploy;
    deploy.CategoryIconWidth = deploy.CategoryIconHeight = 32;
    deploy.FormatIconWidth = 48;
    deploy.FormatIconHeight = 0;  // refused: the list keeps its size
    // Too large is refused like zero, and the profile list stays at 16 x 16.
    deploy.ProfileIconWidth = deploy.ProfileIconHeight = 100000;
    TResourceForm resources;
    resources.SizeCatalogLists(deploy);
    EXPECT_EQ(resources.CatalogImageList.Size(), QSize(32, 32));
    EXPECT_EQ(resources.FormatIconImageList.Size(), QSize(70, 45));
    EXPECT_EQ(resources.ProfilesPngImageList.Size(), QSize(16, 16));
}

// Callers index these lists by enum value, so a missing file has to leave an empty slot instead of
// moving later pictures up.
TEST_F(ResourceFormTest, FixedPicturesKeepTheirPositionsWhenFilesAreMissing) {
    Picture("Images/add.png", Qt::red, {32, 32});
    // The @2x suffix is Qt's name for the double-density copy: 64 pixels for 32 logical ones. Its
    // different colour shows which copy was used.
    Picture("Images/add@2x.png", Qt::green, {64, 64});
    Picture("Images/start.png", Qt::blue, {32, 32});
    Picture("Images/video_task.png", Qt::red, {16, 16});
    Picture("Images/IFO_DVD.png", Qt::red, {16, 16});
    // A pipe in place of a picture is passed by, never opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir_.File("Skin/Images/remove.png")).constData(), 0600),
              0);

    TResourceForm resources;
    // Opening a pipe for reading blocks until a writer appears, so merely returning from this call
    // is part of the check.
    resources.LoadFixedPictures();

    const TImageList& toolbar = resources.TasksListButtonImageList;
    ASSERT_EQ(toolbar.Count(), 6);
    EXPECT_FALSE(toolbar.IsEmpty(static_cast<int>(TTasksListButtonImage::Add)));
    EXPECT_TRUE(toolbar.IsEmpty(static_cast<int>(TTasksListButtonImage::Remove)));
    EXPECT_FALSE(toolbar.IsEmpty(static_cast<int>(TTasksListButtonImage::Start)));
    // The dense copy is what a dense screen gets.
    const QIcon add = toolbar.Icon(static_cast<int>(TTasksListButtonImage::Add));
    EXPECT_EQ(ColorOf(add, {32, 32}, 1.0), QColor(Qt::red));
    EXPECT_EQ(ColorOf(add, {32, 32}, 2.0), QColor(Qt::green));

    const TImageList& small = resources.ImageList16x16;
    ASSERT_EQ(small.Count(), 16);
    EXPECT_FALSE(small.IsEmpty(static_cast<int>(TSmallImage::VideoTask)));
    EXPECT_TRUE(small.IsEmpty(static_cast<int>(TSmallImage::Reserved)));
    EXPECT_TRUE(small.IsEmpty(static_cast<int>(TSmallImage::SplitJump)));
    EXPECT_FALSE(small.IsEmpty(static_cast<int>(TSmallImage::IfoDvd)));
    EXPECT_EQ(resources.PreviewButtonImageList.Count(), 4);
    EXPECT_TRUE(resources.PreviewButtonImageList.IsEmpty(0));
    // The 16 slots run from 0 to 15; one past the end gives a null icon.
    EXPECT_TRUE(small.Icon(16).isNull());
}

TEST_F(ResourceFormTest, SplitAreaPictureComesFromTheSkinWhenItHasOne) {
    TResourceForm resources;
    // A 17 x 7 picture is there before any load, and a load that finds no skin file keeps it.
    EXPECT_EQ(resources.SplitAreaImage.size(), QSize(17, 7));
    resources.LoadFixedPictures();
    EXPECT_EQ(resources.SplitAreaImage.size(), QSize(17, 7));

    QImage bar(30, 9, QImage::Format_RGB32);
    bar.fill(Qt::magenta);
    // Saving an image does not create folders, and this test does not go through Picture, which
    // would.
    QDir().mkpath(dir_.File("Skin/Images"));
    ASSERT_TRUE(bar.save(dir_.File("Skin/Images/split_area.bmp"), "BMP"));
    resources.LoadFixedPictures();
    EXPECT_EQ(resources.SplitAreaImage.size(), QSize(30, 9));
    EXPECT_EQ(resources.SplitAreaImage.pixelColor(3, 3), QColor(Qt::magenta));
}

TEST_F(ResourceFormTest, ShippedPicturesFillEveryFixedSlot) {
    // Replaces the temporary folder with the real one, so this test depends on the pictures the
    // program ships with.
    SetProgramFolder(QStringLiteral(REELCAST_PROGRAM_DIR) + u'/');
    TResourceForm resources;
    resources.LoadFixedPictures();
    // Pairs a list with its table of file names; position i means the same slot in both.
    struct Case {
        const TImageList* list;
        const std::vector<QString>* files;
    };
    for (const Case& c : {Case{&resources.PreviewButtonImageList, &PreviewButtonPictureFiles()},
                          Case{&resources.TasksListButtonImageList, &TasksListButtonPictureFiles()},
                          Case{&resources.ImageList16x16, &SmallPictureFiles()}}) {
        // Equal lengths are required before the loop uses the list's index on the table.
        ASSERT_EQ(c.list->Count(), static_cast<int>(c.files->size()));
        for (int i = 0; i < c.list->Count(); ++i) {
            const QString& file = (*c.files)[static_cast<size_t>(i)];
            // An empty name marks a slot meant to have no picture, so the slot must be empty
            // exactly when the name is.
            EXPECT_EQ(c.list->IsEmpty(i), file.isEmpty()) << file.toStdString();
            if (file.isEmpty())
                continue;
            // QIcon does not enlarge a pixmap, so a picture lacking its dense copy comes back too
            // small: a 16 x 16 list needs 32 x 32 here.
            const QPixmap dense = c.list->Icon(i).pixmap(c.list->Size(), 2.0);
            EXPECT_EQ(dense.size(), c.list->Size() * 2) << file.toStdString();
        }
    }
}

// The global pointer is set only during a form's lifetime, so code calling ResourceForm() has to
// expect null outside it.
TEST_F(ResourceFormTest, TheHolderIsTheProgramsWhileItLives) {
    EXPECT_EQ(ResourceForm(), nullptr);
    {
        TResourceForm resources;
        EXPECT_EQ(ResourceForm(), &resources);
    }
    EXPECT_EQ(ResourceForm(), nullptr);
}

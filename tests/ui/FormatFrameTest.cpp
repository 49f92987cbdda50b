/*
 * Drives the format bar, TFormatFrame, inside a shown window with simulated clicks, mouse moves
 * and menu actions, and checks what it selects, shows, reports and stores. A test describes a
 * catalogue by numbers alone; Make builds the frame from it, and profile choices come back through
 * a handler into chosen_. Settings go the other way, through an ini file: it has to be written
 * before Make, because Setup restores from it, and read after the frame is destroyed, because that
 * is when the selection is saved. Program folder, product data and the running update check are
 * shared by the whole process, so the fixture sets them up and clears them around each test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "UiTest.h"
#include "core/IniFile.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/FreshHome.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"
#include "ui/formatbar/AutoUpdateSchedule.h"
#include "ui/formatbar/CatalogMenuForm.h"
#include "ui/formatbar/FormatFrame.h"
#include "ui/formatbar/HelpMenu.h"
#include "update/UpdateCheck.h"

using namespace reelcast;

namespace {

// A catalogue with one list of profile counts per category: {{2, 1}, {3}} is two categories,
// the first with formats of two and one profiles. Profile files are "p<c>_<f>_<p>.xml".
TProfileDeploy Catalogue(std::initializer_list<std::initializer_list<int>> categories) {
    TProfileDeploy deploy;
    // Tests with narrow rows count on this width: in a row of 450, four buttons take 400 and leave
    // 50 for the overflow button.
    deploy.FormatButtonWidth = 100;
    deploy.CategoryButtonWidth = 120;
    int c = 0;
    for (const auto& formats : categories) {
        TCategoryInfo category;
        category.Caption = QStringLiteral("Category %1").arg(c);
        int f = 0;
        for (int profiles : formats) {
            TFormatInfo format;
            format.Caption = QStringLiteral("F%1_%2").arg(c).arg(f);
            // A count of 0 leaves a format with no profiles at all, which the test of empty
            // catalogues uses.
            for (int p = 0; p < profiles; ++p) {
                TProfileInfo profile;
                profile.ProfileName = QStringLiteral("Profile %1_%2_%3").arg(c).arg(f).arg(p);
                profile.Ext = "mp4";
                // The name carries the position, so a reported path tells which entry was chosen:
                // p1_0_2.xml is the third profile of the first format in the second category.
                profile.ProfileFile = QStringLiteral("p%1_%2_%3.xml").arg(c).arg(f).arg(p);
                profile.Desc = "A profile";
                format.Profiles.push_back(profile);
            }
            category.Formats.push_back(format);
            ++f;
        }
        deploy.Categories.push_back(category);
        ++c;
    }
    return deploy;
}

// One call of the profile-chosen handler. The sender is the menu or button that made the choice,
// or null when Setup restores a format that has no drop-down. It is not owned and is compared only
// while the frame is alive.
struct Chosen {
    QObject* sender;
    QString path;
};

class FormatFrameTest : public ::testing::Test {
  protected:
    // Starts from default product data, then names the ini file and points the update check at the
    // local server, where requests can be counted. With the temporary folder as program folder,
    // the settings file is the one WriteSettings writes.
    void SetUp() override {
        ProductInfo() = TProductInfo{};
        ProductInfo().ConfigFile = "Reelcast.ini";
        ProductInfo().WebUpdateControlFileURL = server_.Url("/update.ini").toString();
        SetProgramFolder(dir_.Path());
    }
    // The frame goes before its host, because the host would otherwise delete it as a child while
    // frame_ still owned it. It also goes while the program folder is still set, since it saves
    // its selection on the way out. The update check is stopped before the data it was started
    // with is reset.
    void TearDown() override {
        frame_.reset();
        host_.reset();
        StopUpdateCheck();
        SetProgramFolder({});
        ProductInfo() = TProductInfo{};
    }

    void WriteSettings(const QByteArray& text) { dir_.Write("Reelcast.ini", text); }
    // Opens the file anew for each call, so call it after frame_.reset() to see what the frame
    // saved.
    IniFile Settings() const { return IniFile(dir_.File("Reelcast.ini")); }

    // The frame in a shown window of the given width; Setup has run when asked.
    void Make(std::initializer_list<std::initializer_list<int>> categories, int width = 900,
              bool setup = true) {
        // The old frame has to be gone before its host is deleted and before deploy_, from which
        // it was built, is replaced.
        frame_.reset();
        host_.reset();
        deploy_ = Catalogue(categories);
        host_ = std::make_unique<QWidget>();
        host_->setGeometry(20, 20, width, 200);
        frame_ = std::make_unique<TFormatFrame>(host_.get(), deploy_);
        frame_->setGeometry(0, 0, width, frame_->height());
        // Set before Setup runs, so the entry that Setup restores is recorded as the first element
        // of chosen_. Tests either clear the list after Make or count from that element.
        frame_->SetProfileChosenHandler([this](QObject* sender, const QString& path) {
            chosen_.push_back({sender, path});
        });
        host_->show();
        QApplication::setActiveWindow(host_.get());
        if (setup)
            frame_->Setup();
    }

    // The path the handler is expected to receive. dir_.Path() must end in a separator, as the
    // folder name is appended directly. The profile files are not created, so these tests cover
    // the choice of a path and not the loading of a profile.
    QString Path(int c, int f, int p) const {
        return dir_.Path() + QStringLiteral("profiles/p%1_%2_%3.xml").arg(c).arg(f).arg(p);
    }
    // Finds the button by its object name and gives null when there is none. Loops over f rely on
    // that null to stop, so the names must be numbered without gaps.
    QToolButton* FormatButton(int c, int f) const {
        return frame_->findChild<QToolButton*>(QStringLiteral("btnFormat%1_%2").arg(c).arg(f));
    }
    QPushButton* CategoryButton(int c) const {
        return frame_->findChild<QPushButton*>(QStringLiteral("btnCategory%1").arg(c));
    }
    QToolButton* More() const { return frame_->findChild<QToolButton*>("btnMore"); }
    TCatalogMenuForm* Menu(const char* name) const {
        return frame_->findChild<TCatalogMenuForm*>(QString::fromLatin1(name));
    }
    QAction* Action(const char* name) const {
        return frame_->HelpMenu()->findChild<QAction*>(QString::fromLatin1(name));
    }
    // Clicks a row of an open menu's right list.
    static void ChooseRow(TCatalogMenuForm* menu, int row) {
        auto* list = menu->findChild<QListWidget*>("SubItemsListBox");
        // visualItemRect is in viewport coordinates, so the click has to go to the viewport and
        // not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    std::tuple<int, int, int> Selection() const {
        return {frame_->CurCatalogIndex(), frame_->CurFormatIndex(), frame_->CurProfileIndex()};
    }
    // Format positions of the shown format buttons, left to right.
    std::vector<int> ShownFormats(int c) const {
        // Sorted by x because catalogue order and screen order can differ: with format 5 swapped
        // into the fourth place, the pairs (0,0), (100,1), (200,2), (300,5) give 0, 1, 2, 5.
        // Buttons that are hidden are skipped.
        std::vector<std::pair<int, int>> shown;
        for (int f = 0; QToolButton* b = FormatButton(c, f); ++f)
            if (b->isVisible())
                shown.emplace_back(b->x(), f);
        std::sort(shown.begin(), shown.end());
        std::vector<int> formats;
        for (const auto& s : shown)
            formats.push_back(s.second);
        return formats;
    }

    test::TempDir dir_;
    test::FakeDesktop desktop_;
    test::ModalRecorder modals_;
    test::HttpTestServer server_;
    // Declared before frame_ so that it outlives the frame built from it.
    TProfileDeploy deploy_;
    std::unique_ptr<QWidget> host_;
    std::unique_ptr<TFormatFrame> frame_;
    std::vector<Chosen> chosen_;
};

}  // namespace

TEST_F(FormatFrameTest, ASingleCategoryIsShownAsACaptionAndSeveralAsMenuButtons) {
    for (const bool single : {true, false}) {
        SCOPED_TRACE(single ? "one category" : "two categories");
        if (single)
            Make({{1, 1}});
        else
            Make({{1, 1}, {1}});
        EXPECT_EQ(CategoryButton(0)->property("skin").toString(),
                  single ? "StyleButton2" : "MenuButton");
        EXPECT_TRUE(CategoryButton(0)->isChecked());
        EXPECT_TRUE(test::UnnamedControls(frame_.get()).isEmpty())
            << test::UnnamedControls(frame_.get()).join(", ").toStdString();
    }
}

TEST_F(FormatFrameTest, SetupRestoresTheRememberedEntryAndTellsTheMainWindow) {
    struct Case {
        const char* name;
        QByteArray settings;
        std::tuple<int, int, int> selection;
        const char* sender;  // the drop-down told, or none
    };
    // An index that does not fit falls back to 0 without disturbing valid ones before it. Format
    // 1_1 has three profiles, so profile 3 becomes 0 while category 1 and format 1 stay. Format
    // 1_0 has a single profile, so 4 becomes 0 and there is no menu to name as sender. Category 7
    // does not exist, so that selection starts again at category 0.
    const Case cases[] = {
        {"nothing remembered", "", {0, 0, 0}, "FormatMenu0_0"},
        {"remembered",
         "[FormatIndex]\nLastCatalogIndex=1\nLastFormatIndex=1\nLastProfileIndex=2\n",
         {1, 1, 2},
         "FormatMenu1_1"},
        {"profile too large",
         "[FormatIndex]\nLastCatalogIndex=1\nLastFormatIndex=1\nLastProfileIndex=3\n",
         {1, 1, 0},
         "FormatMenu1_1"},
        {"format without drop-down",
         "[FormatIndex]\nLastCatalogIndex=1\nLastFormatIndex=0\nLastProfileIndex=4\n",
         {1, 0, 0},
         nullptr},
        {"negative and out of range",
         "[FormatIndex]\nLastCatalogIndex=7\nLastFormatIndex=-2\nLastProfileIndex=-1\n",
         {0, 0, 0},
         "FormatMenu0_0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.settings);
        chosen_.clear();
        Make({{2, 1}, {1, 3}});
        EXPECT_TRUE(frame_->IsReady());
        EXPECT_EQ(Selection(), c.selection);
        // Setup reports exactly once, also when it had to correct the stored indices.
        ASSERT_EQ(chosen_.size(), 1u);
        const auto [cat, format, profile] = c.selection;
        EXPECT_EQ(chosen_[0].path, Path(cat, format, profile));
        EXPECT_EQ(chosen_[0].sender, c.sender ? static_cast<QObject*>(Menu(c.sender)) : nullptr);
        EXPECT_EQ(FormatButton(cat, format)->property("skin").toString(), "ForcedFormatButton");
        EXPECT_TRUE(FormatButton(cat, format)->isVisible());
        // Destroyed here and not in the next Make, because the frame saves its selection when it
        // goes and would overwrite the settings that the next case has just written.
        frame_.reset();
    }
}

TEST_F(FormatFrameTest, EachDropDownKeepsItsOwnRememberedProfile) {
    // The keys are category_format. No last selection is given, so Setup selects 0, 0, 0, and that
    // profile 0 displaces the 1 stored for format 0_0.
    WriteSettings("[FormatIndex]\n0_0=1\n0_1=2\n0_2=9\n");
    Make({{2, 3, 2}});
    EXPECT_EQ(Menu("FormatMenu0_0")->SubItemIndex(), 0);  // the last selection wins for its format
    EXPECT_EQ(Menu("FormatMenu0_1")->SubItemIndex(), 2);
    EXPECT_EQ(Menu("FormatMenu0_2")->SubItemIndex(), 0);  // 9 is not one of its profiles
}

TEST_F(FormatFrameTest, ClicksChooseFormatsAndDropDownsChooseProfiles) {
    Make({{1, 3}}, 900, false);
    EXPECT_FALSE(frame_->IsReady());
    EXPECT_EQ(FormatButton(0, 0), nullptr);  // built when the main window first shows
    // The file is in the catalogue, but before Setup there is nothing to select, so the call has
    // to fail and not touch missing buttons.
    EXPECT_FALSE(frame_->SelectByProfileFile("p0_1_0.xml"));
    frame_->Setup();
    // Drops the report made by Setup, so that the counts below are of clicks alone.
    chosen_.clear();

    // Format 0_1 has three profiles, so the click only opens its drop-down; the handler is called
    // once a row is chosen, with the menu as sender.
    QTest::mouseClick(FormatButton(0, 1), Qt::LeftButton);
    TCatalogMenuForm* menu = Menu("FormatMenu0_1");
    ASSERT_TRUE(menu->IsOpen());
    EXPECT_EQ(frame_->OpenMenu(), menu);
    EXPECT_TRUE(FormatButton(0, 1)->isDown());
    // It opens just below its button.
    EXPECT_EQ(menu->pos(),
              FormatButton(0, 1)->mapToGlobal(QPoint(0, FormatButton(0, 1)->height())));
    ChooseRow(menu, 2);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_FALSE(FormatButton(0, 1)->isDown());
    ASSERT_EQ(chosen_.size(), 1u);
    EXPECT_EQ(chosen_[0].sender, menu);
    EXPECT_EQ(chosen_[0].path, Path(0, 1, 2));
    EXPECT_EQ(Selection(), std::make_tuple(0, 1, 2));
    EXPECT_EQ(FormatButton(0, 1)->property("skin").toString(), "ForcedFormatButton");

    // With a single profile there is nothing to ask: the click itself is the choice, and the
    // button is the sender.
    QTest::mouseClick(FormatButton(0, 0), Qt::LeftButton);
    ASSERT_EQ(chosen_.size(), 2u);
    EXPECT_EQ(chosen_[1].sender, FormatButton(0, 0));
    EXPECT_EQ(chosen_[1].path, Path(0, 0, 0));
    EXPECT_EQ(FormatButton(0, 0)->property("skin").toString(), "ForcedFormatButton");
    EXPECT_EQ(FormatButton(0, 1)->property("skin").toString(), "FormatButton");

    // A drop-down closed without a choice changes nothing.
    QTest::mouseClick(FormatButton(0, 1), Qt::LeftButton);
    ASSERT_TRUE(menu->IsOpen());
    // Escape must release the button as a choice does, yet leave both the report count at 2 and
    // the selection at format 0_0.
    QTest::keyClick(menu->findChild<QListWidget*>("SubItemsListBox"), Qt::Key_Escape);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_FALSE(FormatButton(0, 1)->isDown());
    EXPECT_EQ(chosen_.size(), 2u);
    EXPECT_EQ(Selection(), std::make_tuple(0, 0, 0));
}

TEST_F(FormatFrameTest, HoveringToAnotherFormatSwitchesTheOpenDropDown) {
    Make({{2, 3, 1, 2}});
    QTest::mouseClick(FormatButton(0, 0), Qt::LeftButton);
    TCatalogMenuForm* first = Menu("FormatMenu0_0");
    ASSERT_TRUE(first->IsOpen());

    // A button's geometry is relative to its parent, so the parent's position is added. The sum is
    // a position in the host window because the frame sits at 0,0 in it.
    QTest::mouseMove(host_->windowHandle(), FormatButton(0, 1)->geometry().center() +
                                                FormatButton(0, 1)->parentWidget()->pos());
    TCatalogMenuForm* second = Menu("FormatMenu0_1");
    EXPECT_FALSE(first->IsOpen());
    EXPECT_FALSE(FormatButton(0, 0)->isDown());
    EXPECT_TRUE(second->IsOpen());
    EXPECT_TRUE(FormatButton(0, 1)->isDown());
    EXPECT_EQ(frame_->OpenMenu(), second);

    // A format without a drop-down leaves the open one as it is.
    QTest::mouseMove(host_->windowHandle(), FormatButton(0, 2)->geometry().center() +
                                                FormatButton(0, 2)->parentWidget()->pos());
    EXPECT_TRUE(second->IsOpen());
    EXPECT_TRUE(chosen_.size() == 1u);  // only the first selection
}

TEST_F(FormatFrameTest, ANarrowRowShowsMoreFormatsAndSwapsAChosenHiddenFormatIn) {
    Make({{1, 1, 1, 1, 1, 1}}, 450);
    // Four buttons of 100 fit beside "More Formats...", which takes the rest of the row.
    EXPECT_EQ(ShownFormats(0), (std::vector<int>{0, 1, 2, 3}));
    ASSERT_TRUE(More()->isVisible());
    EXPECT_EQ(More()->geometry(), QRect(400, 0, 50, More()->parentWidget()->height()));
    // QRect::right() is x + width - 1, so the button at 300 with width 100 ends at 399, just
    // before the overflow button at 400.
    for (int f = 0; f < 4; ++f)
        EXPECT_LE(FormatButton(0, f)->geometry().right(), 399);

    chosen_.clear();
    QTest::mouseClick(More(), Qt::LeftButton);
    TCatalogMenuForm* more = Menu("MoreFormatsMenu");
    ASSERT_TRUE(more->IsOpen());
    EXPECT_TRUE(more->IsSingleList());
    // The menu opens to the left of the button: its right edge touches the button's left edge, and
    // their tops are level.
    EXPECT_EQ(more->geometry().right() + 1, More()->mapToGlobal(QPoint()).x());
    EXPECT_EQ(more->y(), More()->mapToGlobal(QPoint()).y());
    // The list holds the whole category, not just the hidden formats, so its row number equals the
    // format position. It is a single list because no format here has more than one profile.
    EXPECT_EQ(more->findChild<QListWidget*>("SubItemsListBox")->count(), 6);
    ChooseRow(more, 5);
    ASSERT_EQ(chosen_.size(), 1u);
    EXPECT_EQ(chosen_[0].sender, more);
    EXPECT_EQ(chosen_[0].path, Path(0, 5, 0));
    EXPECT_EQ(Selection(), std::make_tuple(0, 5, 0));
    // The chosen format takes the place of the rightmost button shown.
    EXPECT_EQ(ShownFormats(0), (std::vector<int>{0, 1, 2, 5}));
    EXPECT_EQ(FormatButton(0, 5)->x(), 300);

    // Wide enough for all: no "More Formats...".
    host_->resize(700, host_->height());
    // The host has no layout, so the frame must be resized separately. Six buttons of 100 fit in
    // 700, and they return to catalogue order, with format 5 last again.
    frame_->resize(700, frame_->height());
    EXPECT_EQ(ShownFormats(0), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(More()->isVisible());
}

TEST_F(FormatFrameTest, MoreFormatsListsFormatsAndTheirProfilesWhenAFormatHasSeveral) {
    Make({{1, 1, 1, 1, 3}}, 300);
    QTest::mouseClick(More(), Qt::LeftButton);
    TCatalogMenuForm* more = Menu("MoreFormatsMenu");
    ASSERT_TRUE(more->IsOpen());
    EXPECT_FALSE(more->IsSingleList());
    EXPECT_EQ(more->ItemCount(), 5);
    EXPECT_EQ(more->ItemIndex(), 0);
    // Picking a format on the left chooses nothing yet; it fills the right list with that format's
    // three profiles, from which row 2 is then clicked.
    more->SelectItem(4);
    ChooseRow(more, 2);
    EXPECT_EQ(Selection(), std::make_tuple(0, 4, 2));
    // The first report is from Setup, the second from the click.
    ASSERT_EQ(chosen_.size(), 2u);
    EXPECT_EQ(chosen_[1].path, Path(0, 4, 2));
    EXPECT_TRUE(FormatButton(0, 4)->isVisible());
    EXPECT_EQ(Menu("FormatMenu0_4")->SubItemIndex(), 2);
}

TEST_F(FormatFrameTest, SelectByProfileFileMovesTheSelectionWithoutTellingTheMainWindow) {
    Make({{1, 2}, {3}});
    chosen_.clear();
    // Only the file name is matched. The folder differs from the program's profile folder, so a
    // path stored by a copy elsewhere still finds its entry.
    EXPECT_TRUE(frame_->SelectByProfileFile("/home/user/old/p1_0_2.xml"));
    EXPECT_EQ(Selection(), std::make_tuple(1, 0, 2));
    EXPECT_TRUE(CategoryButton(1)->isChecked());
    EXPECT_EQ(Menu("FormatMenu1_0")->SubItemIndex(), 2);
    // An unknown name, a name differing only in case and an empty path all fail and must leave the
    // earlier selection in place.
    for (const char* path : {"/tmp/unknown.xml", "/x/P1_0_1.xml", ""}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(frame_->SelectByProfileFile(path));
        EXPECT_EQ(Selection(), std::make_tuple(1, 0, 2));
    }
    EXPECT_TRUE(chosen_.empty());
}

TEST_F(FormatFrameTest, SelectionsAreRememberedWhenTheBarCloses) {
    Make({{2, 1}, {1, 3}});
    QTest::mouseClick(FormatButton(1, 1), Qt::LeftButton);
    ChooseRow(Menu("FormatMenu1_1"), 2);
    // Looking at another category chooses nothing there.
    QTest::mouseClick(CategoryButton(0), Qt::LeftButton);
    // The current category now follows the view, but the saved one must not: LastCatalogIndex is
    // expected to be 1, where the last profile was chosen.
    EXPECT_EQ(frame_->CurCatalogIndex(), 0);
    frame_->HelpMenu()->findChild<QAction*>("mnuEveryWeek")->trigger();
    frame_.reset();

    const IniFile ini = Settings();
    // The default of -9 is no index the bar would store, so a missing key fails the check instead
    // of passing as 0.
    EXPECT_EQ(ini.ReadInteger("FormatIndex", "LastCatalogIndex", -9), 1);
    EXPECT_EQ(ini.ReadInteger("FormatIndex", "LastFormatIndex", -9), 1);
    EXPECT_EQ(ini.ReadInteger("FormatIndex", "LastProfileIndex", -9), 2);
    EXPECT_EQ(ini.ReadInteger("FormatIndex", "1_1", -9), 2);
    // Profiles are saved for formats that were not touched too, including 0_1, which has just one
    // profile and no drop-down.
    EXPECT_EQ(ini.ReadInteger("FormatIndex", "0_0", -9), 0);
    EXPECT_EQ(ini.ReadInteger("FormatIndex", "0_1", -9), 0);
    EXPECT_EQ(ini.ReadInteger("Settings", "nAutoUpdate", -9), 2);

    // A bar that was never set up leaves what is remembered alone.
    Make({{2, 1}, {1, 3}}, 900, false);
    frame_.reset();
    EXPECT_EQ(Settings().ReadInteger("FormatIndex", "LastCatalogIndex", -9), 1);
}

TEST_F(FormatFrameTest, EmptyCataloguesGiveAnEmptyHarmlessBar) {
    struct Case {
        const char* name;
        std::initializer_list<std::initializer_list<int>> catalogue;
    };
    const Case cases[] = {
        {"no categories", {}},
        {"a category without formats", {{}}},
        {"formats without profiles", {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chosen_.clear();
        // Two buttons of 100 do not fit in 150, so the case with two formats also puts the
        // overflow button to the test.
        Make(c.catalogue, 150);
        EXPECT_TRUE(frame_->IsReady());
        for (int f = 0; QToolButton* b = FormatButton(0, f); ++f)
            if (b->isVisible())
                QTest::mouseClick(b, Qt::LeftButton);
        if (More()->isVisible()) {
            QTest::mouseClick(More(), Qt::LeftButton);
            // Clicking the overflow button may open nothing when there is nothing to list, hence
            // the check for null.
            if (frame_->OpenMenu())
                frame_->OpenMenu()->CloseMenu();
        }
        // Covers Setup as well as the clicks: without a profile there is no path to report, so the
        // handler must not be called even once.
        EXPECT_TRUE(chosen_.empty());
        EXPECT_FALSE(frame_->SelectByProfileFile("p0_0_0.xml"));
        frame_.reset();
    }
}

TEST_F(FormatFrameTest, HelpItemsOpenTheGuideTheWebSiteSupportAndAbout) {
    ProductInfo().HelpFile = "help/index.html";
    ProductInfo().WebSiteURL = "https://www.example.org/";
    ProductInfo().SupportURL = "mailto:help@example.org";
    const QString guide = dir_.Write("help/index.html", "<html></html>");
    Make({{1}});
    Action("mnuHelpTopics")->trigger();
    Action("mnuWebSite")->trigger();
    Action("mnuSupport")->trigger();
    EXPECT_EQ(desktop_.shellOpened,
              (QStringList{guide, "https://www.example.org/", "mailto:help@example.org"}));
    EXPECT_EQ(Action("mnuWebSite")->text(), "Reelcast On The Web");
    Action("mnuAbout")->trigger();
    EXPECT_EQ(modals_.shown, QStringList{"TAboutForm"});

    // A help file outside the program folder is never opened.
    ProductInfo().HelpFile = "../outside.html";
    // The file really exists, so it is its place outside the program folder, and not its absence,
    // that keeps the count at 3.
    dir_.Write("../outside.html", "x");
    Action("mnuHelpTopics")->trigger();
    EXPECT_EQ(desktop_.shellOpened.size(), 3);
}

TEST_F(FormatFrameTest, ThePSPItemShowsOnlyWhenTheProductAsksAndOpensTheTransferWindow) {
    for (const bool show : {false, true}) {
        SCOPED_TRACE(show);
        // Set before Make, as the menu belongs to the frame built there.
        ProductInfo().ShowPSPMenuItem = show;
        modals_.shown.clear();
        Make({{1}});
        QAction* item = Action("mnuPSPTransfer");
        EXPECT_EQ(item->isVisible(), show);
        QWidget* owner = nullptr;
        // An answer is queued only when a dialog is expected. It notes the dialog's parent before
        // closing it, to show that the window, and not the bar inside it, owns the dialog.
        if (show)
            modals_.Queue([&owner](QDialog& dialog) {
                owner = dialog.parentWidget();
                return test::PressEscape(dialog);
            });
        // Triggered in both rounds: a hidden item must open nothing, which leaves owner null.
        item->trigger();
        EXPECT_EQ(modals_.shown, show ? QStringList{"TPSPVideoTransferForm"} : QStringList{});
        EXPECT_EQ(owner, show ? host_.get() : nullptr);
        frame_.reset();
    }
}

TEST_F(FormatFrameTest, CheckForUpdatesStopsTheScheduleAndSaysWhatItFound) {
    Make({{1}});
    auto* timer = frame_->findChild<QTimer*>("AutoUpdateTimer");
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 10000);
    EXPECT_TRUE(timer->isSingleShot());
    Action("mnuCheckUpdates")->trigger();
    // The manual check takes the place of the scheduled one, so the timer must stop or a second
    // check would follow it.
    EXPECT_FALSE(timer->isActive());
    // The check runs on after trigger() returns, so events have to be processed until its message
    // arrives, for at most 30 seconds.
    ASSERT_TRUE(test::PumpUntil([this] { return !desktop_.messages.empty(); }, 30000));
    // The test gives the server nothing to serve at that address, so the check fails; a check the
    // user asked for has to say so.
    EXPECT_TRUE(desktop_.messages[0].text.startsWith("Could not check for updates."));
    EXPECT_EQ(server_.Requests("/update.ini"), 1);
}

TEST_F(FormatFrameTest, TheAutomaticScheduleChecksWhenItsPeriodHasPassed) {
    const QDate today(2026, 3, 15);
    struct Case {
        const char* name;
        int choice;
        QString lastDate;
        bool checks;
    };
    // The limits are exclusive. For a weekly check, 7 days ago is not yet due (7 > 7 is false) and
    // 8 days ago is; for a monthly one the limit is 30 days in the same way. Choice 1 checks even
    // if it already did so today. A missing, unreadable or future date counts as due, so a bad
    // value cannot block checks for good.
    const Case cases[] = {
        {"never", 0, "", false},
        {"every day, checked today", 1, UpdateDateText(today), true},
        {"every week, never checked", 2, "", true},
        {"every week, 7 days ago", 2, UpdateDateText(today.addDays(-7)), false},
        {"every week, 8 days ago", 2, UpdateDateText(today.addDays(-8)), true},
        {"every month, 30 days ago", 3, UpdateDateText(today.addDays(-30)), false},
        {"every month, 31 days ago", 3, UpdateDateText(today.addDays(-31)), true},
        {"unknown choice counts as every day", 9, UpdateDateText(today), true},
        {"unreadable date", 2, "someday", true},
        {"a date to come", 2, UpdateDateText(today.addDays(40)), true},
    };
    // The server keeps counting over all cases, so the expected number is a running total: a case
    // that should not check leaves it as it was.
    int requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(QStringLiteral("[Settings]\nnAutoUpdate=%1\nLastUpdateDate=%2\n")
                          .arg(c.choice)
                          .arg(c.lastDate)
                          .toUtf8());
        Make({{1}});
        // The clock has to be fixed before the timer method runs, since the due date is worked out
        // there.
        frame_->SetClock([today] { return today; });
        // Called directly, which saves waiting out the timer's ten seconds.
        frame_->AutoUpdateTimerTimer();
        // Returns at once if no check was started. Otherwise it must end before the request count
        // and the stored date are compared.
        ASSERT_TRUE(test::PumpUntil([] { return !IsUpdateCheckRunning(); }, 30000));
        requests += c.checks ? 1 : 0;
        EXPECT_EQ(server_.Requests("/update.ini"), requests);
        EXPECT_TRUE(desktop_.messages.empty());  // automatic checks stay quiet
        // A check replaces the stored date with today's; without one, the old text must stay
        // exactly as it was.
        EXPECT_EQ(Settings().ReadString("Settings", "LastUpdateDate", "-"),
                  c.checks ? UpdateDateText(today) : c.lastDate);
        frame_.reset();
    }
}

// In a package installation the schedule never runs and a manual check only says where the
// updates come from; the user's stored choice is left for a copy of the program that updates
// itself.
TEST_F(FormatFrameTest, APackageInstallationChecksNothingAndSaysWhereUpdatesComeFrom) {
    const test::FreshHome home;
    // The marker's presence in the program folder is enough, its content is empty. It must be
    // there before the settings path is asked for and the frame is built, as both depend on it.
    dir_.Write(kInstallationMarker, "");
    const QString settings = home.File(".config/Reelcast/Reelcast.ini");
    ASSERT_EQ(GetSettingsFilePath(), settings);
    ASSERT_TRUE(QDir().mkpath(home.File(".config/Reelcast")));
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A weekly choice with a date long past would be due at once, so an absent check can only come
    // from the installation kind.
    file.write("[Settings]\nnAutoUpdate=2\nLastUpdateDate=2001-01-01\n");
    file.close();

    Make({{1}});
    EXPECT_FALSE(frame_->findChild<QTimer*>("AutoUpdateTimer")->isActive());
    EXPECT_FALSE(frame_->HelpMenu()->mnuAutoUpdate->isEnabled());
    // The menu shows that no automatic checks happen, although the stored choice is 2.
    EXPECT_TRUE(Action("mnuNever")->isChecked());
    frame_->AutoUpdateTimerTimer();  // as if the timer had run all the same
    EXPECT_FALSE(IsUpdateCheckRunning());
    EXPECT_TRUE(desktop_.messages.empty());

    Action("mnuCheckUpdates")->trigger();
    EXPECT_FALSE(IsUpdateCheckRunning());
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text, PackageManagerUpdatesText());
    // Destroying the frame is what saves its settings, so this step shows that the displayed
    // choice does not replace the stored 2.
    frame_.reset();

    EXPECT_EQ(server_.Connections(), 0);
    const IniFile kept(settings);
    EXPECT_EQ(kept.ReadInteger("Settings", "nAutoUpdate", -9), 2);
    EXPECT_EQ(kept.ReadString("Settings", "LastUpdateDate", ""), "2001-01-01");
    // No log may appear in either place where it could be written, the settings folder or the
    // program folder.
    EXPECT_FALSE(QFileInfo::exists(home.File(".config/Reelcast/WUPDATE.LOG")));
    EXPECT_FALSE(QFileInfo::exists(dir_.File("WUPDATE.LOG")));
}

TEST(AutoUpdateDateTest, DatesAreStoredUnambiguouslyAndShortLocalDatesStillRead) {
    EXPECT_EQ(UpdateDateText(QDate(2026, 3, 5)), "2026-03-05");
    EXPECT_EQ(ParseUpdateDate("2026-03-05"), QDate(2026, 3, 5));
    // Short local formats often have a two-digit year, such as 3/5/26, so the parser has to place
    // 26 in 2026 and not in 1926. The text comes from the system's own locale, so the form tested
    // varies with the machine.
    const QString local = QLocale::system().toString(QDate(2026, 3, 5), QLocale::ShortFormat);
    EXPECT_EQ(ParseUpdateDate(local), QDate(2026, 3, 5)) << local.toStdString();
    // No order of day, month and year makes this a date, so the result must be empty and not some
    // corrected day.
    EXPECT_FALSE(ParseUpdateDate("31/31/31").has_value());
}

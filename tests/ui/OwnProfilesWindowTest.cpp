// Profiles of one's own through the main window: kept from the settings frame, offered in the
// format bar under "My Profiles", converted with, imported, exported and deleted.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "MainFormSupport.h"
#include "engine/ConvertTask.h"
#include "profiles/OwnProfiles.h"
#include "profiles/ProfileWriter.h"
#include "ui/formatbar/CatalogMenuForm.h"
#include "ui/formatbar/FormatFrame.h"
#include "ui/settingsframe/OwnProfileForm.h"
#include "ui/settingsframe/SettingsFrame.h"
#include "ui/tasklist/TaskListModel.h"
#include "ui/tasklist/TasksListView.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

class OwnProfilesWindowTest : public MainFormFixture {
  protected:
    QString OwnFolder() const { return home_.File(".local/share/Reelcast/profiles/"); }
    TSettingsFrame& Frame() const { return *form_->SettingsFrame(); }
    QAction* MenuAction(const char* text) const {
        for (QAction* action : Frame().MyProfilesMenuOf()->actions())
            if (action->text() == QString::fromLatin1(text))
                return action;
        return nullptr;
    }
    // The category button captioned "My Profiles"; null when the bar has none.
    QPushButton* OwnCategory() const {
        for (QPushButton* button : form_->FormatFrame()->findChildren<QPushButton*>())
            if (button->objectName().startsWith(QStringLiteral("btnCategory")) &&
                button->toolTip() == QStringLiteral("My Profiles"))
                return button;
        return nullptr;
    }
    QStringList OwnFormats() const {
        QStringList captions;
        const TProfileDeploy& deploy = GetProfileDeploy();
        if (!deploy.Categories.empty() && deploy.Categories.back().Own)
            for (const TFormatInfo& f : deploy.Categories.back().Formats)
                captions << f.Caption;
        return captions;
    }
    // "Save as My Profile..." answered with a name and a description.
    void SaveAs(const QString& name, const QString& description) {
        modals_.Queue([name, description](QDialog& dialog) {
            auto& form = dynamic_cast<TOwnProfileForm&>(dialog);
            form.NameEdit()->setText(name);
            form.DescriptionEdit()->setText(description);
            dialog.accept();
            return dialog.result();
        });
        Frame().SaveMyProfileButton()->click();
    }
    static void ExpectVga(const QString& path) {
        SCOPED_TRACE(path.toStdString());
        const ProbeResult probe = Probe(path);
        ASSERT_TRUE(probe.ok);
        ASSERT_NE(probe.First("video"), nullptr);
        EXPECT_EQ(probe.First("video")->codec, "h264");
        EXPECT_EQ(probe.First("video")->width, 640);
        EXPECT_EQ(probe.First("video")->height, 480);
        EXPECT_NEAR(probe.duration, 3.0, 0.25);
    }
};

}  // namespace

TEST_F(OwnProfilesWindowTest, ASavedProfileIsOfferedAndConvertsFromTheBar) {
    Show();
    AddFiles({Source("clip.avi", "first.avi")});
    ASSERT_EQ(GetTaskManager().Count(), 1);
    EXPECT_EQ(OwnCategory(), nullptr);

    // Tuned on the simple page, then kept.
    auto* sizes = Frame().findChild<QComboBox*>(QStringLiteral("cbFrameSize"));
    ASSERT_NE(sizes, nullptr);
    const int vga = sizes->findText(QStringLiteral("640x480"));
    ASSERT_GE(vga, 0);
    sizes->setCurrentIndex(vga);
    ASSERT_TRUE(Frame().SaveMyProfileButton()->isEnabled());
    SaveAs(QStringLiteral("Big phone"), QStringLiteral("VGA for the old phone"));
    EXPECT_EQ(modals_.shown.back(), QStringLiteral("TOwnProfileForm"));
    const QString saved = OwnFolder() + QStringLiteral("Big_phone.xml");
    TProfile kept;
    ASSERT_TRUE(kept.LoadFromFile(saved));
    EXPECT_EQ(kept.Name, QStringLiteral("Big phone"));
    EXPECT_EQ(kept.Desc, QStringLiteral("VGA for the old phone"));
    EXPECT_EQ(ProfileText(kept, "s"), QStringLiteral("640x480"));
    // The task's profile is that profile now, and the bar shows it chosen.
    EXPECT_EQ(GetTaskManager().Task(0)->GetProfile().FileName, saved);
    QPushButton* own = OwnCategory();
    ASSERT_NE(own, nullptr);
    const int category = static_cast<int>(GetProfileDeploy().Categories.size()) - 1;
    EXPECT_EQ(form_->FormatFrame()->CurCatalogIndex(), category);
    EXPECT_EQ(OwnFormats(), QStringList{QStringLiteral("MP4")});

    // A second file, shown on a shipped profile, takes the own one from the bar.
    AddFiles({Source("clip.mkv", "second.mkv")});
    ASSERT_EQ(GetTaskManager().Count(), 2);
    form_->TasksList()->setCurrentIndex(form_->TaskModel()->index(1, 0));
    static_cast<void>(form_->FormatFrame()->SelectByProfileFile(ProfilePath("AVI_MPEG4_MP3.xml")));
    form_->OnProfileChosen(nullptr, ProfilePath("AVI_MPEG4_MP3.xml"));
    ASSERT_EQ(GetTaskManager().Task(1)->GetProfile().Ext, QStringLiteral("avi"));
    own->click();
    auto* mp4 = form_->FormatFrame()->findChild<QToolButton*>(
        QStringLiteral("btnFormat%1_0").arg(category));
    ASSERT_NE(mp4, nullptr);
    EXPECT_EQ(mp4->text(), QStringLiteral("MP4"));
    mp4->click();
    EXPECT_EQ(GetTaskManager().Task(1)->GetProfile().FileName, saved);

    ASSERT_TRUE(ConvertNowAndWait());
    ExpectVga(Output() + QStringLiteral("first.mp4"));
    ExpectVga(Output() + QStringLiteral("second.mp4"));
    // The shipped profiles stay as they were.
    TProfile shipped;
    ASSERT_TRUE(shipped.LoadFromFile(ProfilePath("MP4_H264_AAC.xml")));
    EXPECT_EQ(ProfileText(shipped, "s"), QStringLiteral("auto"));
}

TEST_F(OwnProfilesWindowTest, ImportExportAndDelete) {
    Show();
    AddFiles({Source("clip.avi", "first.avi")});
    ASSERT_EQ(GetTaskManager().Count(), 1);
    // A shipped profile on show cannot be deleted.
    Frame().UpdateOwnProfileActions();
    ASSERT_NE(MenuAction("&Delete This Profile"), nullptr);
    EXPECT_FALSE(MenuAction("&Delete This Profile")->isEnabled());

    // A good profile file comes in; a refused one says which parameter and stays out.
    TProfile web;
    ASSERT_TRUE(web.LoadFromFile(ProfilePath("WEBM_VP8_VORBIS.xml")));
    web.Name = QStringLiteral("Shared web");
    const QString good = work_.File("shared.xml");
    ASSERT_TRUE(WriteProfileFile(web, good));
    TProfile fast;
    web.CopyTo(fast);
    fast.Name = QStringLiteral("Too fast");
    fast.FindItem(QStringLiteral("b"))->Value = QStringLiteral("lots");
    const QString refused = work_.File("fast.xml");
    ASSERT_TRUE(WriteProfileFile(fast, refused));
    desktop_.openAnswers.push_back({good, refused});
    MenuAction("&Import Profile...")->trigger();
    EXPECT_TRUE(QFileInfo::exists(OwnFolder() + QStringLiteral("Shared_web.xml")));
    EXPECT_EQ(QDir(OwnFolder()).entryList(QDir::Files).size(), 1);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text,
              QStringLiteral(
                  "The profile fast.xml cannot be imported: b: \"lots\" is not a whole number"));
    EXPECT_EQ(OwnFormats(), QStringList{QStringLiteral("WEBM")});
    ASSERT_NE(OwnCategory(), nullptr);

    // The profile on show goes anywhere; the folder suggested is the home folder.
    const QString exported = work_.File("mine.xml");
    desktop_.saveAnswers.push_back(exported);
    MenuAction("&Export Profile...")->trigger();
    ASSERT_EQ(desktop_.saveSuggested.size(), 1);
    EXPECT_TRUE(desktop_.saveSuggested[0].startsWith(home_.Path()))
        << desktop_.saveSuggested[0].toStdString();
    TProfile out;
    ASSERT_TRUE(out.LoadFromFile(exported));
    EXPECT_EQ(out.Name, GetTaskManager().Task(0)->GetProfile().Name);
    EXPECT_FALSE(IsOwnProfileFile(exported));

    // The imported profile chosen from the bar, then deleted: asked first, and the bar loses it.
    const QString imported = OwnFolder() + QStringLiteral("Shared_web.xml");
    ASSERT_TRUE(form_->FormatFrame()->SelectByProfileFile(imported));
    form_->OnProfileChosen(nullptr, imported);
    ASSERT_EQ(GetTaskManager().Task(0)->GetProfile().FileName, imported);
    Frame().UpdateOwnProfileActions();
    ASSERT_TRUE(MenuAction("&Delete This Profile")->isEnabled());
    desktop_.answers.push_back(mb::IdNo);
    MenuAction("&Delete This Profile")->trigger();
    EXPECT_TRUE(QFileInfo::exists(imported));
    desktop_.answers.push_back(mb::IdYes);
    MenuAction("&Delete This Profile")->trigger();
    EXPECT_FALSE(QFileInfo::exists(imported));
    EXPECT_EQ(OwnCategory(), nullptr);
    EXPECT_TRUE(OwnFormats().isEmpty());
    // The task keeps its copy of the profile.
    EXPECT_EQ(GetTaskManager().Task(0)->GetProfile().Name, QStringLiteral("Shared web"));
}

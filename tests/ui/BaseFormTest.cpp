/*
 * Checks what the base dialog gives a window: a shadow with bounded settings, Escape as cancel,
 * accessible names worked out for its controls, and colours taken from skin files. The shadow is
 * attached only while the form is shown, and the names are checked after show(). The skin test
 * loads the shared resources before it builds its forms.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "UiTest.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "support/TempDir.h"
#include "ui/base/BaseForm.h"
#include "ui/base/ControlNames.h"
#include "ui/resources/ResourceForm.h"

using namespace reelcast;

TEST(BaseFormTest, TheShadowKeepsItsFourValuesWhileTheWindowIsShown) {
    TBaseForm form;
    EXPECT_EQ(form.Shadow().Window(), nullptr);
    form.show();
    const TWndShadow& shadow = form.Shadow();
    EXPECT_EQ(shadow.Window(), &form);
    EXPECT_EQ(shadow.Size(), 10);
    EXPECT_EQ(shadow.Sharpness(), 15);
    EXPECT_EQ(shadow.Darkness(), 120);
    EXPECT_EQ(shadow.Position(), QPoint(2, 4));
    form.close();
    // Closing detaches the shadow from the window but keeps its settings, so the next check still
    // finds the size 10.
    EXPECT_EQ(shadow.Window(), nullptr);
    EXPECT_EQ(shadow.Size(), 10);
}

TEST(BaseFormTest, ShadowSettingsOutsideTheirRangesChangeNothing) {
    struct Case {
        const char* what;
        std::function<bool(TWndShadow&, int)> set;
        std::function<int(const TWndShadow&)> get;
        // Both bounds are inclusive.
        int low, high;
    };
    const Case cases[] = {
        {"size", &TWndShadow::SetSize, &TWndShadow::Size, -20, 20},
        {"sharpness", &TWndShadow::SetSharpness, &TWndShadow::Sharpness, 0, 20},
        {"darkness", &TWndShadow::SetDarkness, &TWndShadow::Darkness, 0, 255},
        {"x", [](TWndShadow& s, int v) { return s.SetPosition(v, 0); },
         [](const TWndShadow& s) { return s.Position().x(); }, -20, 20},
        {"y", [](TWndShadow& s, int v) { return s.SetPosition(0, v); },
         [](const TWndShadow& s) { return s.Position().y(); }, -20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWndShadow shadow;
        EXPECT_TRUE(c.set(shadow, c.low));
        EXPECT_EQ(c.get(shadow), c.low);
        EXPECT_TRUE(c.set(shadow, c.high));
        // A refused value leaves the last accepted one in place. For the size, 21 and -21 both
        // return false and Size() stays 20.
        EXPECT_FALSE(c.set(shadow, c.high + 1));
        EXPECT_FALSE(c.set(shadow, c.low - 1));
        EXPECT_EQ(c.get(shadow), c.high);
    }
}

TEST(BaseFormTest, EscapeClosesTheWindowAsCancel) {
    TBaseForm form;
    auto* edit = new QLineEdit(&form);
    form.show();
    // Focus sits in a child, so the form has to close even while a field is being edited.
    edit->setFocus();
    EXPECT_EQ(test::PressEscape(form), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
}

TEST(BaseFormTest, ControlsAreNamedFromCaptionsBuddiesAndHints) {
    TBaseForm form;
    auto* layout = new QVBoxLayout(&form);
    auto* ok = new QPushButton("&OK");
    // A doubled ampersand is Qt's way to write a literal one, so this becomes "Video & Audio",
    // whereas the single one in "&OK" marks a shortcut and is dropped.
    auto* both = new QPushButton("Video && Audio");
    auto* title = new QLineEdit;
    auto* caption = new QLabel("&Title:");
    // The field has no text of its own to be named from; it takes the label's caption without the
    // shortcut mark and the colon.
    caption->setBuddy(title);
    auto* hinted = new QPushButton;
    hinted->setToolTip("Snapshot");
    auto* named = new QLineEdit;
    // A name set by hand has to survive the automatic naming.
    named->setAccessibleName("Kept");
    auto* list = new QListWidget;
    list->setToolTip("Files");
    // Seven widgets are added but six controls are counted below: the caption label is not one of
    // them.
    for (QWidget* w :
         std::initializer_list<QWidget*>{ok, both, caption, title, hinted, named, list})
        layout->addWidget(w);

    form.show();
    EXPECT_EQ(ok->accessibleName(), "OK");
    EXPECT_EQ(both->accessibleName(), "Video & Audio");
    EXPECT_EQ(title->accessibleName(), "Title");
    EXPECT_EQ(hinted->accessibleName(), "Snapshot");
    EXPECT_EQ(named->accessibleName(), "Kept");
    EXPECT_EQ(list->accessibleName(), "Files");
    // A list's own scroll bars are parts of it, not controls of the window.
    EXPECT_EQ(ControlsOf(&form).size(), 6u);
    EXPECT_TRUE(test::UnnamedControls(&form).isEmpty());
}

TEST(BaseFormTest, WindowsWearTheSkinOfTheSharedResources) {
    test::TempDir dir;
    dir.Write("Skin/Form.ini", "[Skin]\nTheme=Light\n[Light]\nWindow=#123456\nText=#fedcba\n");
    dir.Write("Skin/MainForm.ini", "[Skin]\nTheme=Light\n[Light]\nWindow=#654321\n");
    ProductInfo() = TProductInfo{};
    SetProgramFolder(dir.Path());
    {
        // The inner block destroys the forms first and the resources after them, all before the
        // program folder is reset.
        TResourceForm resources;
        resources.LoadSkins();
        TBaseForm dialog;
        // The Main kind takes its colours from MainForm.ini, the default kind from Form.ini, hence
        // the two different window colours.
        TBaseForm frame(nullptr, TSkinKind::Main);
        EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor("#123456"));
        EXPECT_EQ(dialog.palette().color(QPalette::WindowText), QColor("#fedcba"));
        EXPECT_TRUE(dialog.styleSheet().contains("#123456"));
        EXPECT_EQ(frame.palette().color(QPalette::Window), QColor("#654321"));
    }
    SetProgramFolder({});
}

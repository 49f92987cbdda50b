/*
 * Checks how TSkinData turns an ini text into colours, a palette and a style sheet. Small Form.ini
 * texts are written into a temporary folder and loaded, and the answers are compared with the text
 * or, where it gives nothing usable, with the desktop's palette and font, so a QGuiApplication
 * must be running. The last test loads the skins of the source tree instead and measures their
 * colour pairs with Contrast().
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QRegularExpression>
#include <cmath>

#include "support/TempDir.h"
#include "ui/resources/SkinData.h"

using namespace reelcast;

namespace {

// Contrast ratio of two colours as the accessibility guidelines define it.
double Contrast(const QColor& a, const QColor& b) {
    // Relative luminance: each channel is made linear first, then weighted, with green counting
    // most; black gives 0 and white 1.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TSkinData Load(const test::TempDir& dir, const QByteArray& text) {
    TSkinData skin;
    EXPECT_TRUE(skin.LoadFromFile(dir.Write("Form.ini", text)));
    return skin;
}

}  // namespace

TEST(SkinDataTest, TheThemeChoosesTheColoursAndMissingOnesAreTheDesktops) {
    test::TempDir dir;
    TSkinData skin = Load(dir,
                          "[Skin]\nTheme=Dark\nRadius=40\n"
                          "[Light]\nWindow=#fafafa\nText=#101010\n"
                          "[Dark]\nWindow=#202020\nText=not-a-colour\n");
    EXPECT_TRUE(skin.IsDark());
    EXPECT_EQ(skin.Color("Window"), QColor("#202020"));
    // The Dark text is not a valid colour, so the desktop's is used; the valid Text under [Light]
    // is not borrowed.
    EXPECT_EQ(skin.Color("Text"), QGuiApplication::palette().color(QPalette::WindowText));
    // Radius=40 comes back as 12, so the radius is limited rather than taken as written.
    EXPECT_EQ(skin.Radius(), 12);
    // Changing the theme needs no second load: the same object now answers from [Light], and so
    // does its palette.
    skin.SetTheme(TSkinTheme::Light);
    EXPECT_EQ(skin.Color("Window"), QColor("#fafafa"));
    EXPECT_EQ(skin.Color("Text"), QColor("#101010"));
    EXPECT_EQ(skin.Palette().color(QPalette::Window), QColor("#fafafa"));
    EXPECT_EQ(skin.Palette().color(QPalette::WindowText), QColor("#101010"));
}

TEST(SkinDataTest, WithoutAFileTheDesktopsLookStays) {
    test::TempDir dir;
    TSkinData skin;
    EXPECT_FALSE(skin.LoadFromFile(dir.File("Form.ini")));
    EXPECT_FALSE(skin.Loaded());
    EXPECT_EQ(skin.Color("Window"), QGuiApplication::palette().color(QPalette::Window));
    EXPECT_EQ(skin.IsDark(), DesktopIsDark());
    EXPECT_EQ(skin.Font(), QGuiApplication::font());
}

TEST(SkinDataTest, ElementsAddressObjectNamesAndSkinPropertiesButNeverFiles) {
    test::TempDir dir;
    const TSkinData skin = Load(dir,
                                "[Skin]\nTheme=Light\n[Light]\nMuted=#777777\n"
                                "[Elements]\n"
                                "Hint=color: {Muted};\n"
                                "Hint:hover=color: {Muted};\n"
                                "Hint:visited=color: red;\n"
                                "Escape=color: red; } QWidget { color: blue;\n"
                                "Picture=background-image: URL(/etc/passwd);\n"
                                "Unknown=color: {NoSuchColour};\n"
                                "bad name=color: red;\n");
    const auto elements = skin.Elements();
    // Seven entries go in and two come out. Dropped are the state visited, the value whose braces
    // would close its rule and open one for QWidget, the one with a URL in capitals, the unknown
    // colour mark and the name with a space.
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].first, "Hint");
    EXPECT_EQ(elements[0].second, "color: #777777;");
    EXPECT_EQ(elements[1].first, "Hint:hover");
    const QString sheet = skin.StyleSheet();
    EXPECT_TRUE(sheet.contains("#Hint, [skin=\"Hint\"] { color: #777777; }"));
    // A look for a state applies in that state only.
    EXPECT_TRUE(sheet.contains("#Hint:hover, [skin=\"Hint\"]:hover { color: #777777; }"));
    EXPECT_FALSE(sheet.contains("passwd"));
    EXPECT_FALSE(sheet.contains("blue"));
}

// The shipped skins, in both looks: every colour mark is filled and text stays readable.
TEST(SkinDataTest, ShippedSkinsAreReadableInTheLightAndTheDarkLook) {
    for (const char* file : {"Form.ini", "MainForm.ini"}) {
        TSkinData skin;
        ASSERT_TRUE(skin.LoadFromFile(QStringLiteral(REELCAST_SOURCE_DIR "/data/Skin/") + file));
        for (TSkinTheme theme : {TSkinTheme::Light, TSkinTheme::Dark}) {
            skin.SetTheme(theme);
            SCOPED_TRACE(std::string(file) + (theme == TSkinTheme::Dark ? " dark" : " light"));
            const QString sheet = skin.StyleSheet();
            EXPECT_FALSE(sheet.contains(QRegularExpression("\\{[A-Za-z]+\\}")));
            EXPECT_TRUE(sheet.contains("#Title, [skin=\"Title\"]"));
            EXPECT_GE(Contrast(skin.Color("Text"), skin.Color("Window")), 7.0);
            EXPECT_GE(Contrast(skin.Color("Text"), skin.Color("Surface")), 7.0);
            EXPECT_GE(Contrast(skin.Color("Muted"), skin.Color("Window")), 4.5);
            EXPECT_GE(Contrast(skin.Color("AccentText"), skin.Color("Accent")), 3.0);
            EXPECT_GE(Contrast(skin.Color("SelectionText"), skin.Color("Selection")), 4.5);
            EXPECT_GE(Contrast(skin.Color("Disabled"), skin.Color("Window")), 2.0);
            // Lightness runs from 0 to 255, so 128 halves it: Window must lie in the dark half
            // exactly when the theme is Dark.
            EXPECT_EQ(skin.Color("Window").lightness() < 128, theme == TSkinTheme::Dark);
        }
    }
}

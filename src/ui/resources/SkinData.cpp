/*
 * Turns a skin's ini file into colours, pictures, fonts and element entries, with the desktop's
 * own look filling the gaps. LoadFromFile stores the light and the dark tables side by side; Color
 * and Picture choose between them through IsDark at each call, so an Auto skin follows the
 * desktop's current palette. Palette is put together from Color, and so gets the same fallbacks
 * role by role.
 */
#include "ui/resources/SkinData.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

#include "core/IniFile.h"

namespace reelcast {

namespace {

const QString kSkin = QStringLiteral("Skin");
const QString kFont = QStringLiteral("Font");
const QString kLight = QStringLiteral("Light");
const QString kDark = QStringLiteral("Dark");
const QString kElements = QStringLiteral("Elements");

// Moves each channel from a towards b: 0 gives a, 1 gives b, and 0.2 towards 0.6 by 0.25 gives
// 0.3. Alpha is not carried over, so the result is opaque.
QColor Mix(const QColor& a, const QColor& b, double amount) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * amount),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * amount),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * amount));
}

// The desktop's colour for a role the skin leaves out.
QColor DesktopColor(const QString& role) {
    const QPalette p = QGuiApplication::palette();
    // The table is built once, but its entries take the palette as an argument, so a changed
    // desktop palette is seen at the next call.
    static const QHash<QString, std::function<QColor(const QPalette&)>> colors = {
        {"Window", [](const QPalette& p) { return p.color(QPalette::Window); }},
        {"Surface", [](const QPalette& p) { return p.color(QPalette::Base); }},
        {"Text", [](const QPalette& p) { return p.color(QPalette::WindowText); }},
        {"Muted", [](const QPalette& p) { return p.color(QPalette::PlaceholderText); }},
        {"Border", [](const QPalette& p) { return p.color(QPalette::Mid); }},
        {"Hover",
         [](const QPalette& p) {
             return Mix(p.color(QPalette::Button), p.color(QPalette::Highlight), 0.12);
         }},
        {"Pressed",
         [](const QPalette& p) {
             return Mix(p.color(QPalette::Button), p.color(QPalette::Highlight), 0.25);
         }},
        {"Accent", [](const QPalette& p) { return p.color(QPalette::Highlight); }},
        {"AccentHover",
         [](const QPalette& p) { return p.color(QPalette::Highlight).lighter(112); }},
        {"AccentText", [](const QPalette& p) { return p.color(QPalette::HighlightedText); }},
        {"Selection", [](const QPalette& p) { return p.color(QPalette::Highlight); }},
        {"SelectionText", [](const QPalette& p) { return p.color(QPalette::HighlightedText); }},
        {"Highlight", [](const QPalette& p) { return p.color(QPalette::Highlight); }},
        {"Disabled",
         [](const QPalette& p) { return p.color(QPalette::Disabled, QPalette::WindowText); }},
        // Desktops have no colour for warnings: a red that reads on their window colour.
        {"Alert",
         [](const QPalette& p) {
             // The same midpoint as in DesktopIsDark: a lighter red on dark windows, a darker one
             // on light windows.
             return p.color(QPalette::Window).lightness() < 128 ? QColor(0xff, 0x6b, 0x6b)
                                                                : QColor(0xc6, 0x28, 0x28);
         }},
    };
    const auto it = colors.find(role);
    // A role missing from the table gives an invalid colour.
    return it == colors.end() ? QColor() : (*it)(p);
}

// Asks only for the known roles. One that is absent or not a readable colour is left out of the
// table, which is what sends Color to the desktop for it.
QHash<QString, QColor> ReadColors(const IniFile& ini, const QString& section) {
    QHash<QString, QColor> colors;
    for (const QString& role : TSkinData::Roles()) {
        const QString value = ini.ReadString(section, role, QString());
        const QColor color = QColor::fromString(value);
        if (!value.isEmpty() && color.isValid())
            colors.insert(role, color);
    }
    return colors;
}

// Plain file names of existing pictures in the images folder; nothing else is ever read.
QHash<QString, QString> ReadPictures(const IniFile& ini, const QString& section,
                                     const QString& folder) {
    // Maps each picture name to its full path. Refusing a leading dot covers ".." as well as
    // hidden files; a refused or missing file simply has no entry.
    QHash<QString, QString> pictures;
    for (const QString& name : TSkinData::PictureNames()) {
        const QString file = ini.ReadString(section, name, QString());
        if (file.isEmpty() || file.contains(u'/') || file.contains(u'"') || file.startsWith(u'.'))
            continue;
        if (QFileInfo(folder + file).isFile())
            pictures.insert(name, folder + file);
    }
    return pictures;
}

// A name, optionally with the state it applies in ("FormatButton:hover").
bool IsElementName(const QString& name) {
    // At most one state is allowed, and only from this set: "Edit" and "Edit:focus" pass, while
    // "Edit:hover:focus", "Edit:open" and "2Edit" do not.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(:(hover|pressed|checked|disabled|focus))?$"));
    return pattern.match(name).hasMatch();
}

}  // namespace

const QStringList& TSkinData::Roles() {
    // Each role here has an entry in DesktopColor; a new one needs its own there too, or it has no
    // colour when the skin omits it.
    static const QStringList roles = {
        "Window",    "Surface",       "Text",      "Muted",       "Border",
        "Hover",     "Pressed",       "Accent",    "AccentHover", "AccentText",
        "Selection", "SelectionText", "Highlight", "Disabled",    "Alert",
    };
    return roles;
}

const QStringList& TSkinData::PictureNames() {
    static const QStringList names = {"ArrowDown", "ArrowUp", "CheckMark"};
    return names;
}

bool DesktopIsDark() {
    // Lightness runs from 0 to 255, so 128 splits the range in half.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// Starts from a clean state, so nothing of an earlier skin remains, even when the file is missing
// and the result is false. A file that exists gives true, whatever entries it lacks.
bool TSkinData::LoadFromFile(const QString& path) {
    *this = TSkinData{};
    if (!QFileInfo(path).isFile())
        return false;
    const IniFile ini(path);
    const QString theme = ini.ReadString(kSkin, QStringLiteral("Theme"), QString());
    // Any other value, or none, leaves the theme as the reset made it.
    if (theme.compare(QStringLiteral("Light"), Qt::CaseInsensitive) == 0)
        theme_ = TSkinTheme::Light;
    else if (theme.compare(QStringLiteral("Dark"), Qt::CaseInsensitive) == 0)
        theme_ = TSkinTheme::Dark;
    // The fallback is the default radius from the reset. Out-of-range values are pulled in: 20
    // becomes 12 and -3 becomes 0.
    radius_ = std::clamp(ini.ReadInteger(kSkin, QStringLiteral("Radius"), radius_), 0, 12);

    // "Sans, Serif" gives two families, in order of preference, with the space trimmed off.
    for (const QString& family :
         ini.ReadString(kFont, QStringLiteral("Family"), QString()).split(u',', Qt::SkipEmptyParts))
        fontFamilies_.append(family.trimmed());
    // 0 means no size of its own; Font then keeps the desktop's.
    fontSize_ = std::clamp(ini.ReadInteger(kFont, QStringLiteral("Size"), 0), 0, 32);

    light_ = ReadColors(ini, kLight);
    dark_ = ReadColors(ini, kDark);
    // Pictures are looked up beside the skin file, by absolute path, so the working folder does
    // not matter.
    const QString images = QFileInfo(path).absolutePath() + QStringLiteral("/Images/");
    lightPictures_ = ReadPictures(ini, kLight, images);
    darkPictures_ = ReadPictures(ini, kDark, images);
    // Entries are kept in the order ReadSection gives them; those with an unsuitable name are
    // dropped.
    for (const QString& name : ini.ReadSection(kElements))
        if (IsElementName(name))
            elements_.emplace_back(name, ini.ReadString(kElements, name, QString()));
    loaded_ = true;
    return true;
}

bool TSkinData::IsDark() const {
    switch (theme_) {
        case TSkinTheme::Light:
            return false;
        case TSkinTheme::Dark:
            return true;
        case TSkinTheme::Auto:
            break;
    }
    // Only Auto gets here, and it asks the desktop anew each time.
    return DesktopIsDark();
}

QColor TSkinData::Color(const QString& role) const {
    // Only the current look's table is searched. A role given just under the other look is not
    // borrowed; it comes from the desktop.
    const QHash<QString, QColor>& colors = IsDark() ? dark_ : light_;
    const auto it = colors.find(role);
    return it != colors.end() ? *it : DesktopColor(role);
}

QString TSkinData::Picture(const QString& name) const {
    // An empty string when the current look has no such picture.
    return (IsDark() ? darkPictures_ : lightPictures_).value(name);
}

QFont TSkinData::Font() const {
    // Family and size are replaced independently, so a skin may set just one of them.
    QFont font = QGuiApplication::font();
    if (!fontFamilies_.isEmpty())
        font.setFamilies(fontFamilies_);
    if (fontSize_ > 0)
        font.setPointSize(fontSize_);
    return font;
}

// Starts from the desktop palette, so roles not set below keep the desktop's colours.
QPalette TSkinData::Palette() const {
    QPalette p = QGuiApplication::palette();
    // Active and inactive get the same colour, so a window looks the same when it loses focus. The
    // disabled group is set separately below.
    const auto set = [&p](QPalette::ColorRole role, const QColor& color) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
    };
    set(QPalette::Window, Color("Window"));
    set(QPalette::WindowText, Color("Text"));
    set(QPalette::Base, Color("Surface"));
    set(QPalette::AlternateBase, Color("Hover"));
    set(QPalette::Text, Color("Text"));
    set(QPalette::Button, Color("Surface"));
    set(QPalette::ButtonText, Color("Text"));
    set(QPalette::Highlight, Color("Selection"));
    set(QPalette::HighlightedText, Color("SelectionText"));
    set(QPalette::PlaceholderText, Color("Muted"));
    set(QPalette::ToolTipBase, Color("Surface"));
    set(QPalette::ToolTipText, Color("Text"));
    set(QPalette::Link, Color("Accent"));
    set(QPalette::Mid, Color("Border"));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, Color("Disabled"));
    // Disabled fields and buttons take the window's colour instead of Surface, so they blend into
    // the background.
    p.setColor(QPalette::Disabled, QPalette::Window, Color("Window"));
    p.setColor(QPalette::Disabled, QPalette::Base, Color("Window"));
    p.setColor(QPalette::Disabled, QPalette::Button, Color("Window"));
    return p;
}

}  // namespace reelcast

#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPalette>
#include <QString>
#include <utility>
#include <vector>

namespace reelcast {

enum class TSkinTheme { Auto, Light, Dark };

// One skin data set, read from a skin file of our own INI format: the colours and pictures of a
// light and of a dark look, the font, the corner radius, and the named looks ("elements") that
// controls take by object name or by their "skin" property. It turns into a palette and a style
// sheet for a window; an element named "Name:hover" (or :pressed, :checked, :disabled, :focus) is
// that look's change in that state. Pictures are files of the "Images/" folder beside the skin
// file.
class TSkinData {
  public:
    // The colour roles a skin sets; a role it leaves out takes the desktop's colour.
    static const QStringList& Roles();
    // The pictures a skin may name: the arrows of drop-down lists and spin boxes.
    static const QStringList& PictureNames();

    // Empties the skin and reads the file; false, leaving the desktop's own look, when the file
    // is missing or not a regular file.
    [[nodiscard]] bool LoadFromFile(const QString& path);
    bool Loaded() const { return loaded_; }

    TSkinTheme Theme() const { return theme_; }
    void SetTheme(TSkinTheme theme) { theme_ = theme; }
    // Whether the dark colours are in use: the skin's choice, or for Auto the desktop's.
    [[nodiscard]] bool IsDark() const;

    // The colour of a role in the look in use.
    QColor Color(const QString& role) const;
    // The path of a picture in the look in use; empty when the skin has none.
    QString Picture(const QString& name) const;
    int Radius() const { return radius_; }
    // The desktop's font with the skin's family and size where it names them.
    QFont Font() const;
    QPalette Palette() const;
    QString StyleSheet() const;

    // Element name and its style declarations, colours already filled in, in file order.
    std::vector<std::pair<QString, QString>> Elements() const;

  private:
    bool loaded_ = false;
    TSkinTheme theme_ = TSkinTheme::Auto;
    QHash<QString, QColor> light_, dark_;
    QHash<QString, QString> lightPictures_, darkPictures_;
    QStringList fontFamilies_;
    int fontSize_ = 0;  // points; 0 keeps the desktop's
    int radius_ = 6;
    std::vector<std::pair<QString, QString>> elements_;  // declarations with {Role} marks
};

// Whether the desktop shows dark windows.
[[nodiscard]] bool DesktopIsDark();

}  // namespace reelcast

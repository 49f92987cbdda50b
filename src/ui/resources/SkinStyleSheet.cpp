// The style sheet of a skin: the looks of the standard controls, then the skin's named elements.
#include <QRegularExpression>

#include "ui/resources/SkinData.h"

namespace reelcast {

namespace {

// {Role} marks stand for the skin's colours, {Radius} for its corner radius.
constexpr const char* kControls = R"(
QDialog, QMainWindow { background: {Window}; color: {Text}; }
QLabel { color: {Text}; background: transparent; }
QLabel:disabled { color: {Disabled}; }
QToolTip { background: {Surface}; color: {Text}; border: 1px solid {Border}; padding: 4px; }

QPushButton {
  background: {Surface}; color: {Text}; border: 1px solid {Border}; border-radius: {Radius}px;
  padding: 5px 16px; min-width: 64px; min-height: 18px;
}
QPushButton:hover { background: {Hover}; }
QPushButton:pressed, QPushButton:checked { background: {Pressed}; }
QPushButton:focus { border-color: {Accent}; }
QPushButton:default { background: {Accent}; color: {AccentText}; border-color: {Accent}; }
QPushButton:default:hover { background: {AccentHover}; border-color: {AccentHover}; }
QPushButton:disabled { background: {Window}; color: {Disabled}; border-color: {Border}; }

QLineEdit, QComboBox, QAbstractSpinBox, QPlainTextEdit, QTextEdit {
  background: {Surface}; color: {Text}; border: 1px solid {Border}; border-radius: {Radius}px;
  padding: 4px 8px; selection-background-color: {Selection}; selection-color: {SelectionText};
}
QLineEdit:hover, QComboBox:hover, QAbstractSpinBox:hover { border-color: {Muted}; }
QLineEdit:focus, QComboBox:focus, QAbstractSpinBox:focus, QPlainTextEdit:focus, QTextEdit:focus {
  border-color: {Accent};
}
QLineEdit:disabled, QComboBox:disabled, QAbstractSpinBox:disabled {
  background: {Window}; color: {Disabled};
}
QComboBox QAbstractItemView {
  background: {Surface}; color: {Text}; border: 1px solid {Border};
  selection-background-color: {Selection}; selection-color: {SelectionText}; outline: 0;
}

QListView, QTreeView, QTableView {
  background: {Surface}; color: {Text}; border: 1px solid {Border}; border-radius: {Radius}px;
  selection-background-color: {Selection}; selection-color: {SelectionText};
  alternate-background-color: {Hover}; outline: 0;
}
QListView:focus, QTreeView:focus, QTableView:focus { border-color: {Accent}; }
QListView::item, QTreeView::item { padding: 3px 4px; }
QHeaderView { background: transparent; }
QHeaderView::section {
  background: {Window}; color: {Muted}; border: none; border-bottom: 1px solid {Border};
  border-right: 1px solid {Border}; padding: 4px 6px;
}
QHeaderView::section:last { border-right: none; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background: {Border}; border-radius: 3px; }
QScrollBar::handle:hover { background: {Muted}; }
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QProgressBar {
  background: {Surface}; color: {Text}; border: 1px solid {Border}; border-radius: {Radius}px;
  text-align: center; min-height: 12px;
}
QProgressBar::chunk { background: {Highlight}; border-radius: {Radius}px; }
QProgressBar[textVisible="false"] { min-height: 8px; max-height: 8px; border-radius: 4px; }
QProgressBar[textVisible="false"]::chunk { border-radius: 3px; }

QRadioButton, QCheckBox { color: {Text}; spacing: 8px; background: transparent; }
QRadioButton:disabled, QCheckBox:disabled { color: {Disabled}; }
QRadioButton::indicator, QCheckBox::indicator {
  width: 14px; height: 14px; border: 1px solid {Border}; background: {Surface};
}
QRadioButton::indicator { border-radius: 8px; }
QCheckBox::indicator { border-radius: 4px; }
QRadioButton::indicator:hover, QCheckBox::indicator:hover { border-color: {Accent}; }
QRadioButton::indicator:checked {
  border-color: {Accent};
  background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                              stop: 0 {Accent}, stop: 0.45 {Accent}, stop: 0.55 {Surface},
                              stop: 1 {Surface});
}
QCheckBox::indicator:checked { border-color: {Accent}; background: {Accent}; }

QGroupBox {
  border: 1px solid {Border}; border-radius: {Radius}px; margin-top: 14px; padding: 10px 8px 8px 8px;
}
QGroupBox::title {
  subcontrol-origin: margin; subcontrol-position: top left; left: 10px; padding: 0 4px;
  color: {Muted};
}
)";

// Drawn only when the skin has the arrow pictures; otherwise the desktop style draws the arrows.
constexpr const char* kComboArrow = R"(
QComboBox { padding-right: 26px; }
QComboBox::drop-down {
  subcontrol-origin: padding; subcontrol-position: center right; width: 24px; border: none;
}
QComboBox::down-arrow { image: url("{ArrowDown}"); width: 10px; height: 6px; }
QComboBox::down-arrow:disabled { image: none; }
)";

// The same for the buttons of spin boxes, which need both pictures.
constexpr const char* kSpinArrows = R"(
QAbstractSpinBox { padding-right: 24px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button {
  subcontrol-origin: border; width: 22px; border: none; background: transparent;
}
QAbstractSpinBox::up-button { subcontrol-position: top right; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; }
QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover { background: {Hover}; }
QAbstractSpinBox::up-arrow { image: url("{ArrowUp}"); width: 10px; height: 6px; }
QAbstractSpinBox::down-arrow { image: url("{ArrowDown}"); width: 10px; height: 6px; }
QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off,
QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off { image: none; }
)";

// A checked box shows a tick over its accent fill; without the picture the fill alone says "on".
constexpr const char* kCheckMark = R"(
QCheckBox::indicator:checked { image: url("{CheckMark}"); }
)";

// Writes a colour in a form a style sheet can parse. QColor::name() gives "#rrggbb" and drops the
// alpha, so it serves only for opaque colours; a half-clear blue of 0, 120, 215 with alpha 128
// comes out as "rgba(0, 120, 215, 128)". The alpha is written on the 0 to 255 scale, as QColor
// holds it, not as a fraction.
QString ColorText(const QColor& color) {
    if (color.alpha() == 255)
        return color.name();
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Replaces the marks in its own copy of the text, so the templates and the stored declarations
// keep theirs and can be filled again after a change of theme. A mark that matches neither a role
// nor {Radius} stays in the text with its braces, which Elements relies on to notice it.
QString FillIn(QString text, const TSkinData& skin) {
    // The braces are part of the searched text, so {Accent} does not match inside {AccentHover}
    // and the order of the roles does not matter. The braces of the rules themselves are followed
    // by a space or a line break and are left alone. An inserted colour contains no braces, so it
    // cannot form a new mark.
    for (const QString& role : TSkinData::Roles())
        text.replace(u'{' + role + u'}', ColorText(skin.Color(role)));
    // The number goes in without a unit, since the templates write "px" after the mark: a radius
    // of 6 turns "{Radius}px" into "6px".
    text.replace(QStringLiteral("{Radius}"), QString::number(skin.Radius()));
    return text;
}

// Declarations come from a data file: they may not leave their rule or name a file to read.
bool IsSafeDeclaration(const QString& text) {
    // Expects text whose marks are already filled in, because an unfilled {Role} would fail the
    // brace test. Style sheet keywords ignore case, so the search does too, and "URL(" is found
    // like "url(".
    return !text.contains(u'{') && !text.contains(u'}') &&
           !text.contains(QStringLiteral("url("), Qt::CaseInsensitive);
}

}  // namespace

// Fills the marks anew on each call, from the colours of the look in use. A caller that keeps the
// list must ask again after SetTheme, or it goes on holding the colours of the earlier look.
std::vector<std::pair<QString, QString>> TSkinData::Elements() const {
    std::vector<std::pair<QString, QString>> elements;
    for (const auto& [name, declarations] : elements_) {
        // Filling comes before the test, since the stored text has braces around its marks.
        // "color: {Text}" becomes something like "color: #202020" and passes, while a mark that
        // names no role keeps its braces and the whole element is left out, not just that one
        // declaration.
        const QString filled = FillIn(declarations, *this);
        if (IsSafeDeclaration(filled))
            elements.emplace_back(name, filled);
    }
    return elements;
}

// Builds the sheet from the general to the particular: standard controls, then picture rules, then
// named elements. Between rules of equal weight the later one wins, so moving a block up can
// change which look a control gets. The result is a snapshot of the current theme and has to be
// built again when that changes.
QString TSkinData::StyleSheet() const {
    QString sheet = FillIn(QString::fromUtf8(kControls), *this);
    // An empty path means the skin has no such picture, and the rules that need it are then not
    // added. The combo rules hold no colour marks, so they go in without FillIn.
    const QString arrow = Picture(QStringLiteral("ArrowDown"));
    if (!arrow.isEmpty())
        sheet += QString::fromUtf8(kComboArrow).replace(QStringLiteral("{ArrowDown}"), arrow);
    const QString upArrow = Picture(QStringLiteral("ArrowUp"));
    // Up and down are one decision: with only ArrowDown set, combo boxes get their picture but
    // spin boxes get none of these rules. Colours are filled in before the paths, so a path that
    // happens to contain text like {Text} is not rewritten as a colour.
    if (!arrow.isEmpty() && !upArrow.isEmpty())
        sheet += FillIn(QString::fromUtf8(kSpinArrows), *this)
                     .replace(QStringLiteral("{ArrowDown}"), arrow)
                     .replace(QStringLiteral("{ArrowUp}"), upArrow);
    const QString checkMark = Picture(QStringLiteral("CheckMark"));
    // This adds only the image to the checked state; the accent background and border come from
    // the earlier rule for the same indicator, which still applies.
    if (!checkMark.isEmpty())
        sheet += QString::fromUtf8(kCheckMark).replace(QStringLiteral("{CheckMark}"), checkMark);
    for (const auto& [element, declarations] : Elements()) {
        // Only the first colon splits the name. "Play:hover" gives "Play" and ":hover", and
        // "Play:checked:hover" gives "Play" and ":checked:hover". Without a colon the index is -1,
        // for which left() returns the whole string, while the state has to be set to empty by
        // hand.
        const qsizetype colon = element.indexOf(u':');
        const QString name = element.left(colon);
        const QString state = colon < 0 ? QString() : element.mid(colon);
        // The state is repeated after both selectors, because each one in a comma list stands
        // alone: "Play:hover" becomes #Play:hover, [skin="Play"]:hover. The three values go into a
        // single arg() call, which replaces them in one pass; with chained calls, a "%2" inside an
        // earlier value would be taken for a place to fill.
        sheet += QStringLiteral("#%1%2, [skin=\"%1\"]%2 { %3 }\n").arg(name, state, declarations);
    }
    return sheet;
}

}  // namespace reelcast

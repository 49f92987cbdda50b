#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace reelcast {

class TProfileItem;

// The editor a parameter row offers.
enum class TGridEditor {
    None,      // a category band
    DropDown,  // a list of entries, typed text accepted unless pick-only
    Integer,   // a spin editor of whole numbers
    Decimal,   // a spin editor of decimal numbers
    YesNo,     // two radio buttons, "Yes" (1) and "No" (0)
    Text,      // free text
};

// One row of the parameter grid: a category band (no name, no item) or a parameter. Rows are
// found by the parameter key, their Name.
struct TGridRow {
    QString Name;
    QString Caption;
    TProfileItem* Item = nullptr;  // the profile's; outlives the row
    TGridEditor Editor = TGridEditor::None;
    QStringList Entries;  // of a drop-down
    bool PickOnly = false;
    double Minimum = 0, Maximum = 0;  // of a spin editor; enforced only when Maximum > Minimum
    // Empty (invalid), a text (drop-down, text) or a number (spin editors, 1 or 0 for yes/no).
    QVariant Value;
    bool Visible = true;
    bool Enabled = true;
    // Run on every change the user makes in the row's editor.
    std::vector<std::function<void()>> OnChange;

    TGridRow* Parent = nullptr;
    std::vector<std::unique_ptr<TGridRow>> Children;

    bool IsCategory() const { return Editor == TGridEditor::None; }
    bool IsEmpty() const { return !Value.isValid() || Value.toString().isEmpty(); }
    // The value as text: numbers in the C locale (a "." before decimals whatever the user's
    // locale), a yes/no row as "1" or "0".
    QString Text() const;
    // Where the shown text stands among the entries; -1 when it is not one.
    int EntryIndex() const { return Entries.indexOf(Text()); }
    // The value as a flag: a yes/no or number row is set when not 0; a drop-down or text row by
    // the candidate value behind its text, else the text itself as a number.
    [[nodiscard]] bool Flag() const;
    TGridRow* AddChild(std::unique_ptr<TGridRow> row);
};

// A number read from text as the encoders read it: "." before decimals; anything that is not a
// finite number reads as 0.
double TextToNumber(const QString& text);
// A number as text in the C locale, without a needless fraction.
QString NumberToText(double value);

}  // namespace reelcast

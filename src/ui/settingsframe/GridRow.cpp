/*
 * Turns a grid row's value into text or a flag, and numbers into text and back, in one notation
 * that does not depend on the user's locale.
 */
#include "ui/settingsframe/GridRow.h"

#include <cmath>

#include "profiles/Profile.h"

namespace reelcast {

double TextToNumber(const QString& text) {
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);  // QString reads the C locale
    return ok && std::isfinite(number) ? number : 0;
}

// Fifteen significant digits drop binary rounding noise: 0.1 + 0.2 gives "0.3" and 25.0 gives
// "25". From 1e15 on the text has an exponent.
QString NumberToText(double value) {
    return QString::number(value, 'g', 15);
}

QString TGridRow::Text() const {
    if (!Value.isValid())
        return {};
    switch (Editor) {
        case TGridEditor::Integer:
        case TGridEditor::Decimal:
            return NumberToText(Value.toDouble());
        case TGridEditor::YesNo:
            return Value.toDouble() != 0 ? QStringLiteral("1") : QStringLiteral("0");
        default:
            return Value.toString();
    }
}

bool TGridRow::Flag() const {
    if (IsEmpty())
        return false;
    // The shown text may be a word, so the candidate behind it is asked first. Without a matching
    // candidate that has a value, "2" counts as set and a word as not set.
    if (Editor == TGridEditor::DropDown || Editor == TGridEditor::Text) {
        const QString text = Text();
        if (Item)
            for (int i = 0; i < Item->CandidateCount(); ++i)
                if (Item->Candidate(i)->Text == text && !Item->Candidate(i)->Value.isEmpty())
                    return TextToNumber(Item->Candidate(i)->Value) != 0;
        return TextToNumber(text) != 0;
    }
    return Value.toDouble() != 0;
}

TGridRow* TGridRow::AddChild(std::unique_ptr<TGridRow> row) {
    row->Parent = this;
    Children.push_back(std::move(row));
    return Children.back().get();
}

}  // namespace reelcast

/*
 * Gives each editable grid row a widget that fits its kind and carries values both ways between
 * widget and model. A change in a widget goes through Post, which makes the view call setModelData
 * and so the model's setData; the model's change signal then brings the view back to
 * setEditorData. That return trip happens while the user is still typing, so loading blocks
 * signals and leaves matching text alone. Finish reports the end of an edit and carries no data.
 */
#include "ui/settingsframe/GridDelegate.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <climits>

#include "ui/settingsframe/GridModel.h"
#include "ui/settingsframe/YesNoEditor.h"

namespace reelcast {

namespace {

const TGridRow* RowOf(const QModelIndex& index) {
    return index.isValid() ? static_cast<const TGridRow*>(index.internalPointer()) : nullptr;
}

// Equal or reversed bounds count as no bounds, so a row with 0 and 0 is unlimited rather than
// fixed at 0.
bool HasBounds(const TGridRow& row) {
    return row.Maximum > row.Minimum;
}

// Brings the combo in line with the row while touching as little as possible, since it also runs
// after every posted keystroke. The list is rebuilt only when it differs, because clear() also
// drops the current choice and text.
void FillCombo(QComboBox* combo, const TGridRow& row) {
    QStringList current;
    for (int i = 0; i < combo->count(); ++i)
        current << combo->itemText(i);
    if (current != row.Entries) {
        combo->clear();
        combo->addItems(row.Entries);
    }
    const QString text = row.Text();
    const int at = row.Entries.indexOf(text);
    if (combo->isEditable()) {
        // The index goes first because setting it rewrites the edit line. With entries A and B and
        // the text C, the index becomes -1 and setEditText then puts C back.
        if (combo->currentIndex() != at)
            combo->setCurrentIndex(at);
        if (combo->currentText() != text)
            combo->setEditText(text);
    } else if (combo->currentIndex() != at) {
        combo->setCurrentIndex(at);
    }
}

}  // namespace

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                     const QModelIndex& index) const {
    const TGridRow* row = RowOf(index);
    // Without an editor the row cannot be edited: headings have no value, and disabled rows are
    // refused by setData as well.
    if (!row || row->IsCategory() || !row->Enabled)
        return nullptr;
    QWidget* editor = nullptr;
    switch (row->Editor) {
        case TGridEditor::DropDown: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(!row->PickOnly);
            // Keeps Enter from adding typed text to the list, which would then no longer equal the
            // row's entries.
            combo->setInsertPolicy(QComboBox::NoInsert);
            // A new choice in a pick-only list ends the edit at once. In an editable one the user
            // may still be typing, so the end comes from a pick or from the edit line instead.
            connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] {
                Post(combo);
                if (!combo->isEditable())
                    Finish();
            });
            if (combo->isEditable()) {
                connect(combo, &QComboBox::editTextChanged, this, [this, combo] { Post(combo); });
                connect(combo, &QComboBox::activated, this, [this] { Finish(); });
                connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this] { Finish(); });
            }
            editor = combo;
            break;
        }
        case TGridEditor::Integer: {
            auto* spin = new QSpinBox(parent);
            spin->setLocale(QLocale::c());
            if (HasBounds(*row))
                spin->setRange(static_cast<int>(row->Minimum), static_cast<int>(row->Maximum));
            else
                spin->setRange(INT_MIN, INT_MAX);
            spin->setSingleStep(10);  // page keys step ten times as far: 100
            connect(spin, &QSpinBox::valueChanged, this, [this, spin] { Post(spin); });
            connect(spin, &QSpinBox::editingFinished, this, [this] { Finish(); });
            editor = spin;
            break;
        }
        case TGridEditor::Decimal: {
            auto* spin = new QDoubleSpinBox(parent);
            spin->setLocale(QLocale::c());
            // Qt's default of two decimals would round 0.126 to 0.13.
            spin->setDecimals(3);
            if (HasBounds(*row))
                spin->setRange(row->Minimum, row->Maximum);
            else
                spin->setRange(-1e9, 1e9);
            spin->setSingleStep(0.1);  // page keys: 1.0
            connect(spin, &QDoubleSpinBox::valueChanged, this, [this, spin] { Post(spin); });
            connect(spin, &QDoubleSpinBox::editingFinished, this, [this] { Finish(); });
            editor = spin;
            break;
        }
        case TGridEditor::YesNo: {
            auto* yesNo = new TYesNoEditor(parent);
            // A yes/no choice has no typing stage, so each change is also the end of the edit.
            // Post comes first so that the row is up to date when the end is announced.
            connect(yesNo, &TYesNoEditor::Changed, this, [this, yesNo] {
                Post(yesNo);
                Finish();
            });
            editor = yesNo;
            break;
        }
        case TGridEditor::Text:
        case TGridEditor::None: {
            auto* line = new QLineEdit(parent);
            // textEdited is raised by the user's typing only, not by setText, so loading a value
            // does not post it back.
            connect(line, &QLineEdit::textEdited, this, [this, line] { Post(line); });
            connect(line, &QLineEdit::editingFinished, this, [this] { Finish(); });
            editor = line;
            break;
        }
    }
    editor->setObjectName(QStringLiteral("edt_") + row->Name);
    editor->setAccessibleName(row->Caption);
    // The editor lies over the cell, whose own text would otherwise show through.
    editor->setAutoFillBackground(true);
    return editor;
}

void TGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const TGridRow* row = RowOf(index);
    if (!row)
        return;
    // Loading must not look like a user's change: the widget's signals would post the value
    // straight back to the model.
    const QSignalBlocker block(editor);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // The edit line is an object of its own, which blocking the combo does not silence. A
        // pick-only combo has none, and QSignalBlocker accepts the null pointer.
        const QSignalBlocker blockLine(combo->lineEdit());
        FillCombo(combo, *row);
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        // A profile's number may be far outside what an int holds: clamp before converting.
        const double value =
            std::clamp(row->Value.toDouble(), double(spin->minimum()), double(spin->maximum()));
        spin->setValue(static_cast<int>(value));
    } else if (auto* decimal = qobject_cast<QDoubleSpinBox*>(editor)) {
        decimal->setValue(row->Value.toDouble());
    } else if (auto* yesNo = qobject_cast<TYesNoEditor*>(editor)) {
        yesNo->SetValue(row->Value.toDouble() != 0 ? 1 : 0);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // setText moves the cursor to the end, so rewriting equal text would disturb typing in the
        // middle of a word.
        if (line->text() != row->Text())
            line->setText(row->Text());
    }
}

// Hands over typed values: a number from the spin boxes, text from combos and edit lines. A combo
// gives its shown text, not an index; CommitRow later finds the value behind it.
void TGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                 const QModelIndex& index) const {
    QVariant value;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        value = combo->currentText();
    else if (auto* spin = qobject_cast<QSpinBox*>(editor))
        value = spin->value();
    else if (auto* decimal = qobject_cast<QDoubleSpinBox*>(editor))
        value = decimal->value();
    else if (auto* yesNo = qobject_cast<TYesNoEditor*>(editor))
        value = yesNo->Value();
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        value = line->text();
    model->setData(index, value, Qt::EditRole);
}

void TGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                         const QModelIndex&) const {
    // The editor takes the whole cell, not just the part where the style would draw the text.
    editor->setGeometry(option.rect);
}

QSize TGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Raises low rows only: a height of 18 becomes 24, while 30 stays 30.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), 24));  // room for an editor
    return size;
}

// Qt makes editors in a const call; the signals they raise are not const.
void TGridDelegate::Post(QWidget* editor) const {
    emit const_cast<TGridDelegate*>(this)->commitData(editor);
}

// May also come without a change, as when the user merely leaves an editor. It does not ask the
// view to close the editor.
void TGridDelegate::Finish() const {
    emit const_cast<TGridDelegate*>(this)->EditFinished();
}

}  // namespace reelcast

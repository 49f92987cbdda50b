#pragma once

#include <QDialogButtonBox>
#include <QPushButton>
#include <QString>

class QDialog;
class QFormLayout;
class QLabel;
class QWidget;

namespace reelcast {

// Small helpers that keep the windows' layouts alike.

// A row of the form: the caption's label (its buddy is the field) and the field, both named.
QLabel* AddFormRow(QFormLayout* form, const QString& labelName, const QString& caption,
                   QWidget* field, const QString& fieldName);

// A form layout with the spacing every window uses.
QFormLayout* MakeFormLayout();

// A button of a dialog's button row, named.
QPushButton* AddDialogButton(QDialogButtonBox* box, const QString& name, const QString& caption,
                             QDialogButtonBox::ButtonRole role);

// The OK (default) and Cancel row of a dialog, named, answering with accept() and reject().
QDialogButtonBox* MakeOkCancelButtons(QDialog* dialog);

// Spacing and margins of every window, in pixels.
inline constexpr int kWindowMargin = 16;
inline constexpr int kRowSpacing = 10;

}  // namespace reelcast

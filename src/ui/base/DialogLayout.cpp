/*
 * Builds the form rows and button rows of the dialogs and gives their widgets object names to be
 * looked up by.
 */
#include "ui/base/DialogLayout.h"

#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace reelcast {

QLabel* AddFormRow(QFormLayout* form, const QString& labelName, const QString& caption,
                   QWidget* field, const QString& fieldName) {
    auto* label = new QLabel(caption);
    label->setObjectName(labelName);
    // The buddy link lets the label's mnemonic focus the field, and NameControls takes the field's
    // accessible name from it.
    label->setBuddy(field);
    field->setObjectName(fieldName);
    form->addRow(label, field);
    return label;
}

QFormLayout* MakeFormLayout() {
    // Created without a parent: the caller has to install it on a widget or in another layout,
    // which then owns it.
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(kRowSpacing);
    return form;
}

QPushButton* AddDialogButton(QDialogButtonBox* box, const QString& name, const QString& caption,
                             QDialogButtonBox::ButtonRole role) {
    // The box owns the button, and the role decides whether a click emits accepted or rejected.
    QPushButton* button = box->addButton(caption, role);
    button->setObjectName(name);
    return button;
}

QDialogButtonBox* MakeOkCancelButtons(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(dialog);
    AddDialogButton(buttons, "btnOK", "OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    AddDialogButton(buttons, "btnCancel", "Cancel", QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace reelcast

#include "ui/base/DialogLayout.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace reelcast {

QLabel* AddFormRow(QFormLayout* form, const QString& labelName, const QString& caption,
                   QWidget* field, const QString& fieldName) {
    auto* label = new QLabel(caption);
    label->setObjectName(labelName);
    label->setBuddy(field);
    field->setObjectName(fieldName);
    form->addRow(label, field);
    return label;
}

QFormLayout* MakeFormLayout() {
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(kRowSpacing);
    return form;
}

QPushButton* AddDialogButton(QDialogButtonBox* box, const QString& name, const QString& caption,
                             QDialogButtonBox::ButtonRole role) {
    QPushButton* button = box->addButton(caption, role);
    button->setObjectName(name);
    return button;
}

}  // namespace reelcast

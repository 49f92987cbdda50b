/*
 * Two exclusive radio buttons act as one editor that reports a change of choice through a single
 * signal.
 */
#include "ui/settingsframe/YesNoEditor.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

namespace reelcast {

TYesNoEditor::TYesNoEditor(QWidget* parent)
    : QWidget(parent),
      yes_(new QRadioButton(QStringLiteral("Yes"), this)),
      no_(new QRadioButton(QStringLiteral("No"), this)) {
    yes_->setObjectName(QStringLiteral("rbYes"));
    no_->setObjectName(QStringLiteral("rbNo"));
    auto* group = new QButtonGroup(this);
    group->addButton(yes_, 1);
    group->addButton(no_, 0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(yes_);
    layout->addWidget(no_);
    setAutoFillBackground(true);
    setFocusProxy(yes_);
    // Switching the choice toggles both buttons, so only the one being checked emits Changed.
    // SetValue passes through here too, but setting the current choice again emits nothing.
    connect(group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            emit Changed();
    });
}

int TYesNoEditor::Value() const {
    // With neither button checked yet, this gives 0.
    return yes_->isChecked() ? 1 : 0;
}

void TYesNoEditor::SetValue(int value) {
    (value != 0 ? yes_ : no_)->setChecked(true);
}

}  // namespace reelcast

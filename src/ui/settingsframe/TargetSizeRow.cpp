// The simple page's "Fit in" row: the size in megabytes the task's output must fit in, its
// picture's bit rate then worked out for it; "Off" keeps the profile's bit rate.
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "engine/ConvertTask.h"
#include "profiles/Profile.h"
#include "ui/settingsframe/SettingsFrame.h"

namespace reelcast {

namespace {

constexpr double kMostMegabytes = 1024 * 1024;

// A profile whose picture has a bit rate to work out.
bool CanBeFitted(const TProfile* profile) {
    return profile && !ProfileFlag(*profile, "vn") &&
           profile->FindItem(QStringLiteral("b")) != nullptr;
}

}  // namespace

QLayout* TSettingsFrame::CreateTargetSizeRow(QWidget* page) {
    lblTargetSize = new QLabel(QStringLiteral("Fit in:"), page);
    lblTargetSize->setObjectName(QStringLiteral("lblTargetSize"));
    spinTargetSize = new QDoubleSpinBox(page);
    spinTargetSize->setObjectName(QStringLiteral("spinTargetSize"));
    spinTargetSize->setRange(0, kMostMegabytes);
    spinTargetSize->setDecimals(1);
    spinTargetSize->setSingleStep(1);
    spinTargetSize->setSuffix(QStringLiteral(" MB"));
    spinTargetSize->setSpecialValueText(QStringLiteral("Off"));
    spinTargetSize->setAccessibleName(QStringLiteral("Fit in"));
    spinTargetSize->setToolTip(
        QStringLiteral("The size the output must fit in: its picture's bit rate is worked out "
                       "from the length, in two passes where the codec can. Off keeps the "
                       "profile's bit rate."));
    lblTargetSize->setBuddy(spinTargetSize);
    connect(spinTargetSize, &QDoubleSpinBox::valueChanged, this,
            &TSettingsFrame::spinTargetSizeChange);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(14, 0, 14, 0);  // as the title row above
    row->addWidget(lblTargetSize);
    row->addWidget(spinTargetSize);
    row->addStretch(1);
    return row;
}

void TSettingsFrame::spinTargetSizeChange(double megabytes) {
    if (!Task_ || Task_->TargetSize == megabytes)
        return;
    Task_->TargetSize = megabytes;
    emit TaskEdited();
}

void TSettingsFrame::RefreshTargetSize() {
    const QSignalBlocker block(spinTargetSize);
    const bool fitted = Task_ && CanBeFitted(Profile_);
    spinTargetSize->setValue(Task_ ? Task_->TargetSize : 0);
    spinTargetSize->setEnabled(fitted);
    lblTargetSize->setEnabled(fitted);
}

}  // namespace reelcast

/*
 * Shows a countdown dialog that ends by asking the desktop to shut the computer down. The timer
 * runs only while the dialog is visible: showEvent starts it, hideEvent stops it, and each tick
 * lowers SecondsLeft_ and rewrites the label. The last tick and the Shutdown button both end in
 * ShutDown, while Cancel merely closes the dialog.
 */
#include "ui/processing/ShutDownForm.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Desktop.h"
#include "ui/base/DialogLayout.h"
#include "ui/base/Messages.h"
#include "ui/resources/ImageList.h"
#include "ui/resources/ResourceForm.h"

namespace reelcast {

namespace {

constexpr int kPictureSide = 48;

// The skin's shutdown picture, with its dense copy; none when the skin lacks it.
QPixmap ShutDownPicture(int side) {
    const TResourceForm* resources = ResourceForm();
    if (!resources)
        return {};
    TImageList pictures(side, side);
    // Without the picture the form shows an empty one.
    static_cast<void>(
        pictures.Add(resources->SkinFolder() + QStringLiteral("Images/shutdown.png")));
    // Slot 0 exists even when the file could not be read, and its null icon then gives an empty
    // pixmap.
    return pictures.Icon(0).pixmap(side);
}

}  // namespace

QString ShutDownText(int seconds) {
    return QStringLiteral("System will shutdown in %1 seconds").arg(seconds);
}

// The labels and buttons start without a parent; installing the layouts below hands them to the
// dialog. The timer is only set up here, not started.
TShutDownForm::TShutDownForm(QWidget* owner)
    : TBaseForm(owner),
      lblInfo(new QLabel(ShutDownText(kSeconds))),
      lblSummary(new QLabel),
      btnOk(new QPushButton(QStringLiteral("Shutdown"))),
      btnCancel(new QPushButton(QStringLiteral("Cancel"))),
      Timer(new QTimer(this)) {
    setObjectName(QStringLiteral("ShutDownForm"));
    setWindowTitle(QStringLiteral("Auto Shutdown"));

    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("imgShutdown"));
    picture->setPixmap(ShutDownPicture(kPictureSide));
    // The fixed size keeps the picture's place when the skin has none.
    picture->setFixedSize(kPictureSide, kPictureSide);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setProperty("skin", QStringLiteral("Alert"));
    lblInfo->setWordWrap(true);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    lblSummary->hide();

    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter must not shut the computer down by accident.
    btnCancel->setDefault(true);
    // An auto-default button takes over Enter while it has the focus; without that, Enter stays
    // with Cancel.
    btnOk->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TShutDownForm::ShutDown);
    connect(btnCancel, &QPushButton::clicked, this, &TShutDownForm::reject);

    auto* message = new QHBoxLayout;
    message->setSpacing(kWindowMargin);
    message->addWidget(picture, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(lblInfo);
    texts->addWidget(lblSummary);
    message->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    layout->setSpacing(kRowSpacing);
    layout->addLayout(message, 1);
    // This adds to the row spacing what is needed to make the gap above the buttons a full window
    // margin.
    layout->addSpacing(kWindowMargin - kRowSpacing);
    layout->addLayout(buttons);
    resize(409, 140);

    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, &TShutDownForm::TimerTimer);
}

// For example, "2 converted, 1 failed" becomes "2 converted, 1 failed: the task list says why."
void TShutDownForm::SetBatchSummary(const QString& counts) {
    lblSummary->setText(QStringLiteral("%1: the task list says why.").arg(counts));
    lblSummary->show();
}

// The count is not reset here, so a dialog hidden and shown again goes on from the seconds it had
// left.
void TShutDownForm::showEvent(QShowEvent* event) {
    TBaseForm::showEvent(event);
    // A 409 by 140 dialog on a free area of 1920 by 1080 at the origin goes to 959 - 204 = 755 and
    // 539 - 69 = 470.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    btnCancel->setFocus();
    Timer->start();
}

// However the dialog is closed, it is hidden, so a cancelled countdown cannot run on unseen.
void TShutDownForm::hideEvent(QHideEvent* event) {
    Timer->stop();
    TBaseForm::hideEvent(event);
}

// From 60, the first 59 ticks show 59 down to 1 and the 60th shuts down, so the label does not
// reach 0. A tick after that does nothing.
void TShutDownForm::TimerTimer() {
    if (SecondsLeft_ <= 0)
        return;
    --SecondsLeft_;
    if (SecondsLeft_ != 0)
        lblInfo->setText(ShutDownText(SecondsLeft_));
    else
        ShutDown();
}

// The timer and the count are finished first, so that no later tick can ask for a second shutdown.
// The dialog is accepted before the request is made, so an accepted result does not mean the
// shutdown worked.
void TShutDownForm::ShutDown() {
    Timer->stop();
    SecondsLeft_ = 0;
    accept();
    if (!GetDesktop().ShutDownSystem())
        ShowInformation(QStringLiteral("The computer could not be shut down."));
}

}  // namespace reelcast

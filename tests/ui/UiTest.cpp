/*
 * Plays the user when tested code opens a modal dialog. While a ModalRecorder lives, its handler
 * notes the dialog's class, shows it and lets the next queued answer, or Escape if there is none,
 * decide the result. The destructor puts the previous handler back, so nested recorders must end
 * in reverse order.
 */
#include "UiTest.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "ui/base/ControlNames.h"

namespace reelcast::test {

ModalRecorder::ModalRecorder() {
    previous_ = SetModalHandler([this](QDialog& dialog) { return Show(dialog); });
}

ModalRecorder::~ModalRecorder() {
    SetModalHandler(std::move(previous_));
}

int ModalRecorder::Show(QDialog& dialog) {
    shown.append(ClassName(dialog));
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    QCoreApplication::processEvents();
    if (answers_.empty())
        return PressEscape(dialog);
    const Answer answer = std::move(answers_.front());
    // Removed before it runs, so a dialog opened from within the answer takes the next one.
    answers_.pop_front();
    const int result = answer(dialog);
    dialog.hide();
    return result;
}

int PressEscape(QDialog& dialog) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &press);
    return dialog.result();
}

QStringList UnnamedControls(QWidget* root) {
    QStringList unnamed;
    for (QWidget* control : ControlsOf(root))
        if (control->accessibleName().isEmpty())
            unnamed.append(control->objectName().isEmpty() ? ClassName(*control)
                                                           : control->objectName());
    return unnamed;
}

QString ClassName(const QObject& object) {
    const QString name = QString::fromLatin1(object.metaObject()->className());
    // Without a namespace lastIndexOf gives -1, and mid(0) keeps the whole name.
    return name.mid(name.lastIndexOf(u':') + 1);
}

}  // namespace reelcast::test

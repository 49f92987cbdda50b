#pragma once

// What window tests share: answering the program's modal dialogs without blocking, and finding
// controls that a screen reader could not name.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

#include "ui/base/ModalDialogs.h"

namespace reelcast::test {

// Answers every modal dialog the program shows while it lives, without a nested event loop: the
// dialog is shown, the next queued answer (or Escape) is given, and its class is recorded.
class ModalRecorder {
  public:
    using Answer = std::function<int(QDialog&)>;

    ModalRecorder();
    ~ModalRecorder();
    ModalRecorder(const ModalRecorder&) = delete;
    ModalRecorder& operator=(const ModalRecorder&) = delete;

    // Answers the next dialog; without one queued, dialogs are closed with Escape.
    void Queue(Answer answer) { answers_.push_back(std::move(answer)); }

    // Class names of the dialogs shown, without the namespace, in order.
    QStringList shown;

  private:
    int Show(QDialog& dialog);

    std::deque<Answer> answers_;
    ModalHandler previous_;
};

// Sends Escape to a dialog the way a user would and returns its result.
int PressEscape(QDialog& dialog);

// Object names (or classes) of the controls of root without an accessible name.
QStringList UnnamedControls(QWidget* root);

// A class name without its namespace.
QString ClassName(const QObject& object);

}  // namespace reelcast::test

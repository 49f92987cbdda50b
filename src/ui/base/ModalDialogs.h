#pragma once

#include <functional>

class QDialog;

namespace reelcast {

// Every window the program shows modally goes through ShowModal, so that tests can answer it
// without running a nested event loop nobody ends.
using ModalHandler = std::function<int(QDialog&)>;

// The dialog's result (QDialog::Accepted or Rejected, or what done() was given).
int ShowModal(QDialog& dialog);

// Answers every later ShowModal in place of exec(); an empty handler restores exec(). Returns the
// handler it replaces.
ModalHandler SetModalHandler(ModalHandler handler);

}  // namespace reelcast

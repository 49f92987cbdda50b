/*
 * Hands each modal dialog to a replaceable handler, or to exec() when none is set.
 */
#include "ui/base/ModalDialogs.h"

#include <QDialog>

namespace reelcast {

namespace {
// A local static is built on first use, whichever caller comes first.
ModalHandler& Handler() {
    static ModalHandler handler;
    return handler;
}
}  // namespace

int ShowModal(QDialog& dialog) {
    if (const ModalHandler& handler = Handler())
        return handler(dialog);
    return dialog.exec();
}

ModalHandler SetModalHandler(ModalHandler handler) {
    ModalHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

}  // namespace reelcast

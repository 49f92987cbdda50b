#pragma once

#include <QString>
#include <vector>

class QWidget;

namespace reelcast {

// Whether a widget is something a user works: a button, field, list, slider, gauge or link.
[[nodiscard]] bool IsControl(const QWidget* widget);

// The controls of root, outermost only: the parts of a control (a list's scroll bars) are not
// listed on their own.
std::vector<QWidget*> ControlsOf(QWidget* root);

// Gives every control of root without an accessible name one, so screen readers and scripts can
// find it: a button its caption, a field the caption of the label whose buddy it is, anything
// else its hint. Names already set are kept.
void NameControls(QWidget* root);

// A caption as a name: mnemonic marks removed ("&&" stays one "&"), a trailing colon dropped.
QString CaptionToName(const QString& caption);

}  // namespace reelcast

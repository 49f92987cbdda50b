#pragma once

#include "ui/base/BaseForm.h"

class QLineEdit;

namespace reelcast {

// A one-line question: a prompt, a field with a default text, OK and Cancel.
class TInputQueryForm : public TBaseForm {
    Q_OBJECT
  public:
    TInputQueryForm(QWidget* parent, const QString& title, const QString& prompt,
                    const QString& text);
    QString Text() const;

  private:
    QLineEdit* edtValue;
};

// Asks through the form; true with text set when the user pressed OK.
[[nodiscard]] bool InputQuery(QWidget* owner, const QString& title, const QString& prompt,
                              QString& text);

}  // namespace reelcast

#pragma once

#include "ui/base/BaseForm.h"

class QLineEdit;

namespace reelcast {

// "Save as My Profile": the name and the description the profile of one's own is kept under.
class TOwnProfileForm : public TBaseForm {
    Q_OBJECT
  public:
    TOwnProfileForm(QWidget* parent, const QString& name, const QString& description);
    QString Name() const;
    QString Description() const;
    QLineEdit* NameEdit() const { return edtName; }
    QLineEdit* DescriptionEdit() const { return edtDescription; }

  private:
    QLineEdit* edtName;
    QLineEdit* edtDescription;
};

}  // namespace reelcast

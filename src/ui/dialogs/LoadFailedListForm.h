#pragma once

#include "ui/base/BaseForm.h"

class QTreeWidget;

namespace reelcast {

// "List of files failed to load": the files that could not be read, in the order they were
// added, each with why.
class TLoadFailedListForm : public TBaseForm {
    Q_OBJECT
  public:
    explicit TLoadFailedListForm(QWidget* parent = nullptr);

    void Add(const QString& path, const QString& reason);
    QStringList Paths() const;
    QStringList Reasons() const;

  private:
    QTreeWidget* ListBox;
};

}  // namespace reelcast

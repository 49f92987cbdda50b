#pragma once

#include "ui/base/BaseForm.h"

class QListWidget;

namespace reelcast {

// "List of files failed to load": the paths of the files that could not be read, in the order
// they were added.
class TLoadFailedListForm : public TBaseForm {
    Q_OBJECT
  public:
    explicit TLoadFailedListForm(QWidget* parent = nullptr);

    void Add(const QString& path);
    QStringList Paths() const;

  private:
    QListWidget* ListBox;
};

}  // namespace reelcast

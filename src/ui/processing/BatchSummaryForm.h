#pragma once

#include "ui/base/BaseForm.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace reelcast {

class TBatchSummary;

// "Conversion Finished": what a batch with failures made, "2 converted, 1 failed", with each
// failed task's name and why. Open Output Folder shows where the converted files went.
class TBatchSummaryForm : public TBaseForm {
    Q_OBJECT
  public:
    // folder: where the converted files went; empty when none was converted.
    TBatchSummaryForm(QWidget* owner, const TBatchSummary& summary, const QString& folder);

    QString CountsText() const;
    // "name: reason" of each failed task, in order.
    QStringList FailedLines() const;

  private:
    QString folder_;
    QLabel* lblCounts;
    QTreeWidget* lvFailed;
    QPushButton* btnOpenFolder;
};

}  // namespace reelcast

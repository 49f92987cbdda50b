/*
 * Builds the dialog that tells how a batch with failures ended: the counts as a heading, a
 * two-column list of failed tasks and a button to the output folder. Everything is filled in by
 * the constructor from the summary, which is not kept afterwards. The two text getters read the
 * widgets back, so they return what the window shows.
 */
#include "ui/processing/BatchSummaryForm.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/Desktop.h"
#include "engine/BatchSummary.h"
#include "ui/base/DialogLayout.h"
#include "ui/base/Messages.h"

namespace reelcast {

namespace {

// The values are the tree's column indexes and must follow the order of the header labels.
enum class TSummaryColumn { Task = 0, Reason = 1 };

constexpr int kColumnTask = static_cast<int>(TSummaryColumn::Task);
constexpr int kColumnReason = static_cast<int>(TSummaryColumn::Reason);

}  // namespace

TBatchSummaryForm::TBatchSummaryForm(QWidget* owner, const TBatchSummary& summary,
                                     const QString& folder)
    : TBaseForm(owner),
      folder_(folder),
      lblCounts(new QLabel(summary.CountsText())),
      lvFailed(new QTreeWidget) {
    setObjectName(QStringLiteral("BatchSummaryForm"));
    setWindowTitle(QStringLiteral("Conversion Finished"));

    lblCounts->setObjectName(QStringLiteral("lblCounts"));
    lblCounts->setProperty("skin", QStringLiteral("Heading"));
    lblCounts->setBuddy(lvFailed);

    lvFailed->setObjectName(QStringLiteral("lvFailed"));
    lvFailed->setAccessibleName(QStringLiteral("Tasks that failed"));
    lvFailed->setMinimumSize(520, 140);
    lvFailed->setRootIsDecorated(false);
    lvFailed->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFailed->setHeaderLabels({QStringLiteral("Task"), QStringLiteral("Why")});
    lvFailed->header()->setStretchLastSection(true);
    lvFailed->header()->resizeSection(kColumnTask, 180);
    for (const TBatchSummary::TFailedTask& failed : summary.Failed()) {
        // Constructed with the tree as parent, the item appends itself and belongs to the tree, so
        // the rows keep the summary's order.
        auto* item = new QTreeWidgetItem(lvFailed);
        item->setText(kColumnTask, failed.Name);
        // The tooltip carries the whole text when the column is too narrow for it.
        item->setToolTip(kColumnTask, failed.Name);
        item->setText(kColumnReason, failed.Reason);
        item->setToolTip(kColumnReason, failed.Reason);
    }

    auto* buttons = new QDialogButtonBox;
    btnOpenFolder = AddDialogButton(buttons, "btnOpenFolder", "Open Output Folder",
                                    QDialogButtonBox::ActionRole);
    // With nothing converted there is no folder to open.
    btnOpenFolder->setEnabled(!folder_.isEmpty());
    // Otherwise Enter could press this button while it has the focus; Close is the default.
    btnOpenFolder->setAutoDefault(false);
    AddDialogButton(buttons, "btnClose", "Close", QDialogButtonBox::RejectRole)->setDefault(true);
    // Opening the folder also ends the dialog, as accepted; Close ends it as rejected.
    connect(btnOpenFolder, &QPushButton::clicked, this, [this] {
        OpenThroughDesktop(folder_);
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    layout->setSpacing(kRowSpacing);
    layout->addWidget(lblCounts);
    layout->addWidget(lvFailed, 1);
    // The layout's own row spacing is added to this, so the gap above the buttons comes to
    // kWindowMargin.
    layout->addSpacing(kWindowMargin - kRowSpacing);
    layout->addWidget(buttons);
}

QString TBatchSummaryForm::CountsText() const {
    return lblCounts->text();
}

// A row with task "Clip" and reason "Disk full" gives "Clip: Disk full".
QStringList TBatchSummaryForm::FailedLines() const {
    QStringList lines;
    for (int i = 0; i < lvFailed->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvFailed->topLevelItem(i);
        lines << item->text(kColumnTask) + QStringLiteral(": ") + item->text(kColumnReason);
    }
    return lines;
}

}  // namespace reelcast

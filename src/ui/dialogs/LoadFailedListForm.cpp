/*
 * Shows a two-column list of file names and reasons, with a button to close it. The rows are the
 * only store: Add writes a name, the full path and a reason into one item, and Paths and Reasons
 * read them back from top to bottom. Nothing sorts the list, so entry i of one result belongs to
 * entry i of the other.
 */
#include "ui/dialogs/LoadFailedListForm.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/base/DialogLayout.h"

namespace reelcast {

namespace {

enum class TFailedColumn { File = 0, Reason = 1 };

// Item and header calls take plain int columns, which a scoped enum does not convert to by itself.
constexpr int kColumnFile = static_cast<int>(TFailedColumn::File);
constexpr int kColumnReason = static_cast<int>(TFailedColumn::Reason);

}  // namespace

TLoadFailedListForm::TLoadFailedListForm(QWidget* parent)
    : TBaseForm(parent), ListBox(new QTreeWidget) {
    setObjectName(QStringLiteral("LoadFailedListForm"));
    setWindowTitle(QStringLiteral("List of files failed to load"));

    auto* title =
        new QLabel(QStringLiteral("Some video or audio files are not valid and failed to load."));
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setProperty("skin", QStringLiteral("Heading"));
    title->setWordWrap(true);
    title->setBuddy(ListBox);

    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setAccessibleName(QStringLiteral("Files failed to load"));
    ListBox->setMinimumSize(520, 180);
    ListBox->setRootIsDecorated(false);
    // Cutting in the middle keeps both the start of a long name and its extension readable.
    ListBox->setTextElideMode(Qt::ElideMiddle);
    ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Why")});
    ListBox->header()->setStretchLastSection(true);
    ListBox->header()->resizeSection(kColumnFile, 200);

    auto* buttons = new QDialogButtonBox;
    // The reject role makes the button end the dialog the same way as Escape.
    AddDialogButton(buttons, "btnClose", "Close", QDialogButtonBox::RejectRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    layout->setSpacing(kRowSpacing);
    layout->addWidget(title);
    layout->addWidget(ListBox, 1);
    // The layout already puts kRowSpacing between the list and the buttons; this adds the rest, so
    // that the gap comes to kWindowMargin.
    layout->addSpacing(kWindowMargin - kRowSpacing);
    layout->addWidget(buttons);
}

void TLoadFailedListForm::Add(const QString& path, const QString& reason) {
    // Constructing the item with the tree as its parent appends it as the last row and hands it to
    // the tree, which deletes it.
    auto* item = new QTreeWidgetItem(ListBox);
    item->setText(kColumnFile, QFileInfo(path).fileName());
    // The column shows only the name, so "/media/a/clip.avi" reads "clip.avi". The full path is
    // kept beside it for Paths(), and the tooltip tells files of the same name apart.
    item->setData(kColumnFile, Qt::UserRole, path);
    item->setToolTip(kColumnFile, path);
    item->setText(kColumnReason, reason);
    item->setToolTip(kColumnReason, reason);
}

QStringList TLoadFailedListForm::Paths() const {
    QStringList paths;
    for (int i = 0; i < ListBox->topLevelItemCount(); ++i)
        paths.append(ListBox->topLevelItem(i)->data(kColumnFile, Qt::UserRole).toString());
    return paths;
}

QStringList TLoadFailedListForm::Reasons() const {
    QStringList reasons;
    for (int i = 0; i < ListBox->topLevelItemCount(); ++i)
        reasons.append(ListBox->topLevelItem(i)->text(kColumnReason));
    return reasons;
}

}  // namespace reelcast

/*
 * Shows a list of file paths under a heading, with a Close button. The list widget is the only
 * store: Add() appends an item to it and Paths() reads the texts back from top to bottom.
 */
#include "ui/dialogs/LoadFailedListForm.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "ui/base/DialogLayout.h"

namespace reelcast {

TLoadFailedListForm::TLoadFailedListForm(QWidget* parent)
    : TBaseForm(parent), ListBox(new QListWidget) {
    setObjectName(QStringLiteral("LoadFailedListForm"));
    setWindowTitle(QStringLiteral("List of files failed to load"));

    auto* title =
        new QLabel(QStringLiteral("Some video or audio files are not valid and failed to load."));
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setProperty("skin", QStringLiteral("Heading"));
    title->setWordWrap(true);
    title->setBuddy(ListBox);

    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setMinimumSize(460, 180);
    // Shortens a long path in the middle, so its start and the file name stay visible; the tooltip
    // set in Add() has the whole path.
    ListBox->setTextElideMode(Qt::ElideMiddle);
    ListBox->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* buttons = new QDialogButtonBox;
    AddDialogButton(buttons, "btnClose", "Close", QDialogButtonBox::RejectRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    layout->setSpacing(kRowSpacing);
    layout->addWidget(title);
    layout->addWidget(ListBox, 1);
    // Together with the row spacing this makes the gap above the button equal to the window
    // margin.
    layout->addSpacing(kWindowMargin - kRowSpacing);
    layout->addWidget(buttons);
}

void TLoadFailedListForm::Add(const QString& path) {
    // Created with the list as its parent, the item appends itself and is owned by the list.
    auto* item = new QListWidgetItem(path, ListBox);
    item->setToolTip(path);
}

QStringList TLoadFailedListForm::Paths() const {
    QStringList paths;
    for (int i = 0; i < ListBox->count(); ++i)
        paths.append(ListBox->item(i)->text());
    return paths;
}

}  // namespace reelcast

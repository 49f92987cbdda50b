#include "ui/mainwindow/OutputFolderPanel.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/Desktop.h"
#include "core/Settings.h"
#include "core/ShellHelpers.h"
#include "ui/base/DialogLayout.h"
#include "ui/base/Messages.h"

namespace reelcast {

TOutputFolderPanel::TOutputFolderPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OutputPathPanel"));
    setFixedHeight(46);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kWindowMargin, 0, kWindowMargin, 0);
    row->setSpacing(kRowSpacing);
    lblOutputFolder = new QLabel(QStringLiteral("Output Folder:"), this);
    lblOutputFolder->setObjectName(QStringLiteral("lblOutputFolder"));
    edtOutputPath = new QLineEdit(GetSettings().OutputFolder, this);
    edtOutputPath->setObjectName(QStringLiteral("edtOutputPath"));
    lblOutputFolder->setBuddy(edtOutputPath);
    btnBrowse = new QPushButton(QStringLiteral("Browse"), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnOpen = new QPushButton(QStringLiteral("Open"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    row->addWidget(lblOutputFolder);
    row->addWidget(edtOutputPath, 1);
    row->addWidget(btnBrowse);
    row->addWidget(btnOpen);
    connect(btnBrowse, &QPushButton::clicked, this, &TOutputFolderPanel::btnBrowseClick);
    connect(btnOpen, &QPushButton::clicked, this, &TOutputFolderPanel::btnOpenClick);
}

void TOutputFolderPanel::btnBrowseClick() {
    const QString chosen =
        GetDesktop().ChooseFolder(QStringLiteral("Select Directory"), GetSettings().OutputFolder);
    if (chosen.isEmpty())
        return;
    const QString folder = WithTrailingSlash(QDir::cleanPath(chosen));
    edtOutputPath->setText(folder);
    GetSettings().OutputFolder = folder;
    QDir().mkpath(folder);  // a folder that cannot be made fails the tasks that write there
}

void TOutputFolderPanel::btnOpenClick() {
    const QString typed = edtOutputPath->text().trimmed();
    if (typed.isEmpty())
        return;
    const QString folder = WithTrailingSlash(QDir::cleanPath(typed));
    if (!QDir().mkpath(folder)) {
        ShowInformation(QStringLiteral("Can not create folder %1").arg(folder));
        return;
    }
    GetDesktop().OpenWithShell(folder);
}

}  // namespace reelcast

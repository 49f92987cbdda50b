/*
 * Shows the output folder in an edit box with buttons to browse for another and to open it. Typed
 * and browsed folders both go through UseFolder, which checks the folder, stores it in the shared
 * settings and emits OutputFolderChanged. The settings hold the folder in use, and the box is set
 * back to it when a folder is refused.
 */
#include "ui/mainwindow/OutputFolderPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/Desktop.h"
#include "core/Folders.h"
#include "core/Settings.h"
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
    // Enter and leaving the box both end an edit.
    connect(edtOutputPath, &QLineEdit::editingFinished, this,
            &TOutputFolderPanel::edtOutputPathConfirmed);
}

// An empty folder stands for text that is no full path. Otherwise the reason given by FolderUsable
// decides, and an empty reason means the folder is accepted.
void TOutputFolderPanel::UseFolder(const QString& folder, const QString& asTyped) {
    RCSettings& settings = GetSettings();
    const QString problem = folder.isEmpty() ? QStringLiteral("it is not a full path")
                                             : FolderUsable(folder).Failure().Why;
    if (!problem.isEmpty()) {
        // The box shows the folder in use before the message, which takes the focus away.
        edtOutputPath->setText(settings.OutputFolder);
        ShowInformation(QStringLiteral("The folder %1 cannot be used: %2.\n\nThe outputs still go "
                                       "to %3")
                            .arg(asTyped, problem, settings.OutputFolder));
        return;
    }
    // Set even when the folder is the one in use, so that another spelling of it in the box gives
    // way to the kept form.
    edtOutputPath->setText(folder);
    if (folder == settings.OutputFolder)
        return;
    // Stored before the signal, so a listener that reads the settings finds the new folder.
    settings.OutputFolder = folder;
    emit OutputFolderChanged(folder);
}

void TOutputFolderPanel::btnBrowseClick() {
    const QString chosen =
        GetDesktop().ChooseFolder(QStringLiteral("Select Directory"), GetSettings().OutputFolder);
    // An empty answer leaves the folder as it is.
    if (!chosen.isEmpty())
        UseFolder(TypedFolder(chosen), chosen);
}

void TOutputFolderPanel::edtOutputPathConfirmed() {
    // After a refusal the box holds the folder in use again, so an editingFinished caused by the
    // message ends here instead of bringing up a second one.
    const QString typed = edtOutputPath->text();
    // Leaving the box unchanged is no edit.
    if (typed == GetSettings().OutputFolder)
        return;
    UseFolder(TypedFolder(typed), typed.trimmed());
}

void TOutputFolderPanel::btnOpenClick() {
    // Takes over an edit still in the box first. If that is refused, the folder opened is the one
    // used before.
    edtOutputPathConfirmed();
    const QString folder = GetSettings().OutputFolder;
    if (const TResult made = MakeFolder(folder); !made) {
        ShowInformation(
            QStringLiteral("Cannot create the folder %1: %2.").arg(folder, made.Failure().Why));
        return;
    }
    OpenThroughDesktop(folder);
}

}  // namespace reelcast

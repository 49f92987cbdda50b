/*
 * Carries out the program's requests for dialogs, opening, power-off, cursors and volumes through
 * Qt and the system bus. A dialog belongs to whichever window is active and returns only once the
 * user has answered, so the caller gets the answer as a plain return value. The object keeps no
 * state; the two cursor methods share the application's own override cursor stack.
 */
#include "ui/application/QtDesktop.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStorageInfo>
#include <QUrl>

#include "ui/application/LogindPowerOff.h"

namespace reelcast {

int QtDesktop::MessageBox(const QString& text, const QString& caption, unsigned flags) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (flags & mb::IconMask) {
        case mb::IconError:
            box.setIcon(QMessageBox::Critical);
            break;
        case mb::IconQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case mb::IconWarning:
            box.setIcon(QMessageBox::Warning);
            break;
        case mb::IconInformation:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    // The button set is one value within the mask, not separate bits to test; an unknown set still
    // gets an OK button, so the box can be answered.
    switch (flags & mb::ButtonsMask) {
        case mb::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case mb::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case mb::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Yes:
            return mb::IdYes;
        case QMessageBox::No:
            return mb::IdNo;
        case QMessageBox::Cancel:
            return mb::IdCancel;
        // OK lands here, and so would any other result.
        default:
            return mb::IdOk;
    }
}

QStringList QtDesktop::OpenFileNames(const QString& title, const QString& folder,
                                     const QString& filter) {
    // Cancelling gives an empty list; the other two choosers give an empty string.
    return QFileDialog::getOpenFileNames(QApplication::activeWindow(), title, folder, filter);
}

QString QtDesktop::ChooseFolder(const QString& title, const QString& folder) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, folder);
}

QString QtDesktop::SaveFileName(const QString& title, const QString& suggested,
                                const QString& filter) {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, suggested, filter);
}

bool QtDesktop::OpenWithShell(const QString& pathOrUrl) {
    // An existing path is taken literally, so a "#" or "%" in a file name stays part of the name;
    // anything else is read as typed text, where a bare host name gains a scheme.
    const QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(pathOrUrl)
                                                  : QUrl::fromUserInput(pathOrUrl);
    return QDesktopServices::openUrl(url);
}

bool QtDesktop::ShutDownSystem() {
    // Refused, not allowed and no logind all become false.
    return PowerOffThroughLogind(QDBusConnection::systemBus()) == TPowerOffResult::Requested;
}

void QtDesktop::SetBusyCursor(CursorKind kind) {
    const QCursor cursor(kind == CursorKind::AppStarting ? Qt::BusyCursor : Qt::WaitCursor);
    // Replacing the top cursor instead of pushing another keeps repeated calls from growing the
    // stack.
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(cursor);
    else
        QApplication::setOverrideCursor(cursor);
}

void QtDesktop::RestoreCursor() {
    // Empties the whole stack, so busy periods don't nest: one call ends them all.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

std::vector<MountedVolume> QtDesktop::MountedVolumes() {
    std::vector<MountedVolume> volumes;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Leaves out volumes that cannot be used now, such as a drive without a medium.
        if (volume.isValid() && volume.isReady())
            volumes.push_back({volume.displayName(), volume.rootPath()});
    }
    return volumes;
}

}  // namespace reelcast

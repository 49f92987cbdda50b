/*
 * Small helpers over the desktop and Qt: message boxes and the busy cursor go to the object
 * GetDesktop returns, standard folders come from Qt, and SplitText cuts a delimited line into
 * items.
 */
#include "core/ShellHelpers.h"

#include <QCoreApplication>
#include <QThread>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace reelcast {

int ShowMessageBox(const QString& text, const QString& caption, unsigned flags) {
    return GetDesktop().MessageBox(text, caption, flags);
}

// Without an application object there is no main thread to compare with, and the cursor is set.
// The decision is kept in shown_, so the destructor restores only what was set here.
MyCursor::MyCursor(CursorKind kind)
    : shown_(!QCoreApplication::instance() ||
             QThread::currentThread() == QCoreApplication::instance()->thread()) {
    if (shown_)
        GetDesktop().SetBusyCursor(kind);
}

MyCursor::~MyCursor() {
    if (shown_)
        GetDesktop().RestoreCursor();
}

QString GetPersonalFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString WithTrailingSlash(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString GetTempFolder() {
    // Qt gives the folder with links resolved, or nothing when it does not exist.
    QString path = QDir::tempPath();
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

// Spaces inside an item are held in pendingSpaces until another character follows, which drops
// trailing ones: " a b ;; c" split at ";" appends "a b" and "c".
void SplitText(const QString& text, QChar delimiter, QStringList& list) {
    QString item;
    bool seen = false;
    int pendingSpaces = 0;
    for (const QChar c : text) {
        // Tested before the delimiter, so a space given as delimiter splits nothing.
        if (c == u' ') {
            if (seen)
                ++pendingSpaces;
        } else if (c == delimiter) {
            if (seen) {
                if (!item.isEmpty())
                    list.append(item);
                item.clear();
                seen = false;
                pendingSpaces = 0;
            }
        } else {
            item += QString(pendingSpaces, u' ');
            item += c;
            pendingSpaces = 0;
            seen = true;
        }
    }
    if (!item.isEmpty())
        list.append(item);
}

}  // namespace reelcast

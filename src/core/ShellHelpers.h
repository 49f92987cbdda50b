#pragma once

#include <QString>
#include <QStringList>

#include "core/Desktop.h"

namespace reelcast {

// Shows a modal message box and returns the button pressed (mb::IdOk, mb::IdYes, ...).
int ShowMessageBox(const QString& text, const QString& caption, unsigned flags);

// Shows a busy cursor for its lifetime. Its end shows the normal cursor, not the one it replaced,
// so the first inner scope of nested ones ends the busy cursor. Only the main thread has a
// cursor: made on another thread it does nothing.
class MyCursor {
  public:
    explicit MyCursor(CursorKind kind = CursorKind::Hourglass);
    ~MyCursor();
    MyCursor(const MyCursor&) = delete;
    MyCursor& operator=(const MyCursor&) = delete;

  private:
    bool shown_;
};

// The user's documents folder, not created; no trailing slash.
QString GetPersonalFolder();
// folder with a "/" at its end; empty stays empty.
QString WithTrailingSlash(QString folder);
// The temporary folder with links resolved, ending in "/"; empty when it does not exist.
QString GetTempFolder();
// Appends the delimited items of text to list: outer spaces dropped, inner ones kept, empty
// items skipped.
void SplitText(const QString& text, QChar delimiter, QStringList& list);

}  // namespace reelcast

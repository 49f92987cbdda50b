/*
 * Declares the desktop interface's Qt implementation, which has no data members of its own.
 */
#pragma once

#include "core/Desktop.h"

namespace reelcast {

// The real desktop: Qt dialogs, the desktop's "open" action and logind for shutting down.
class QtDesktop : public Desktop {
  public:
    int MessageBox(const QString& text, const QString& caption, unsigned flags) override;
    QStringList OpenFileNames(const QString& title, const QString& folder,
                              const QString& filter) override;
    QString ChooseFolder(const QString& title, const QString& folder) override;
    QString SaveFileName(const QString& title, const QString& suggested,
                         const QString& filter) override;
    // True means the desktop accepted the request, not that the file was shown.
    [[nodiscard]] bool OpenWithShell(const QString& pathOrUrl) override;
    [[nodiscard]] bool ShutDownSystem() override;
    // Calls don't add up: a later kind replaces the earlier one, and a single RestoreCursor brings
    // the normal cursor back.
    void SetBusyCursor(CursorKind kind) override;
    void RestoreCursor() override;
    std::vector<MountedVolume> MountedVolumes() override;
};

}  // namespace reelcast

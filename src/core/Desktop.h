#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

namespace reelcast {

// Message box flags and answers, with the values the program's callers have always used.
namespace mb {
inline constexpr unsigned Ok = 0x00;
inline constexpr unsigned OkCancel = 0x01;
inline constexpr unsigned YesNoCancel = 0x03;
inline constexpr unsigned YesNo = 0x04;
inline constexpr unsigned ButtonsMask = 0x0F;
inline constexpr unsigned IconError = 0x10;
inline constexpr unsigned IconQuestion = 0x20;
inline constexpr unsigned IconWarning = 0x30;
inline constexpr unsigned IconInformation = 0x40;
inline constexpr unsigned IconMask = 0xF0;

inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;
inline constexpr int IdYes = 6;
inline constexpr int IdNo = 7;
}  // namespace mb

enum class CursorKind { Hourglass, AppStarting };

// A mounted file system, as the desktop names it.
struct MountedVolume {
    QString displayName;
    QString rootPath;  // the mount point
};

// Everything the program asks of the desktop goes through here, so that tests can replace it with
// a recording fake and never block on a dialog, open another program or shut the machine down.
class Desktop {
  public:
    virtual ~Desktop() = default;

    virtual int MessageBox(const QString& text, const QString& caption, unsigned flags) = 0;
    virtual QStringList OpenFileNames(const QString& title, const QString& folder,
                                      const QString& filter) = 0;
    virtual QString ChooseFolder(const QString& title, const QString& folder) = 0;
    // The file to write, starting from suggested (a folder and a name); empty when none was
    // chosen. A desktop without dialogs chooses none.
    virtual QString SaveFileName(const QString& /*title*/, const QString& /*suggested*/,
                                 const QString& /*filter*/) {
        return {};
    }
    // The shell's "open" action for a document, a folder or a web address.
    [[nodiscard]] virtual bool OpenWithShell(const QString& pathOrUrl) = 0;
    [[nodiscard]] virtual bool ShutDownSystem() = 0;
    virtual void SetBusyCursor(CursorKind kind) = 0;
    virtual void RestoreCursor() = 0;
    // Monotonic milliseconds, the clock of progress figures.
    virtual qint64 TickCount();
    // The mounted volumes in the system's order; none where there is no desktop.
    virtual std::vector<MountedVolume> MountedVolumes() { return {}; }
};

// A desktop for programs without windows: messages go to standard error, dialogs choose nothing.
class ConsoleDesktop : public Desktop {
  public:
    int MessageBox(const QString& text, const QString& caption, unsigned flags) override;
    QStringList OpenFileNames(const QString&, const QString&, const QString&) override {
        return {};
    }
    QString ChooseFolder(const QString&, const QString&) override { return {}; }
    [[nodiscard]] bool OpenWithShell(const QString&) override { return false; }
    [[nodiscard]] bool ShutDownSystem() override { return false; }
    void SetBusyCursor(CursorKind) override {}
    void RestoreCursor() override {}
};

// The desktop in use; a ConsoleDesktop until SetDesktop names another. Not owned.
Desktop& GetDesktop();
void SetDesktop(Desktop* desktop);

}  // namespace reelcast

#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "core/Desktop.h"

namespace reelcast::test {

// Records what the program asks of the desktop and answers from queues the test fills.
class FakeDesktop : public Desktop {
  public:
    struct Message {
        QString text;
        QString caption;
        unsigned flags;
    };

    FakeDesktop() { SetDesktop(this); }
    ~FakeDesktop() override { SetDesktop(nullptr); }

    int MessageBox(const QString& text, const QString& caption, unsigned flags) override;
    QStringList OpenFileNames(const QString& title, const QString& folder,
                              const QString& filter) override;
    QString ChooseFolder(const QString& title, const QString& folder) override;
    QString SaveFileName(const QString& title, const QString& suggested,
                         const QString& filter) override;
    bool OpenWithShell(const QString& pathOrUrl) override;
    bool ShutDownSystem() override;
    void SetBusyCursor(CursorKind kind) override;
    void RestoreCursor() override;
    qint64 TickCount() override { return clock; }
    std::vector<MountedVolume> MountedVolumes() override { return volumes; }

    std::vector<Message> messages;
    std::deque<int> answers;  // message box answers; mb::IdOk (or IdNo for questions) when empty
    std::deque<QStringList> openAnswers;
    std::deque<QString> folderAnswers;
    std::deque<QString> saveAnswers;
    QStringList saveSuggested;  // what each SaveFileName started from
    QStringList shellOpened;
    bool shellOpens = true;  // what OpenWithShell answers
    int shutdownRequests = 0;
    bool shutdownAccepted = true;  // what ShutDownSystem answers
    int busyCursorCalls = 0;
    bool busy = false;
    qint64 clock = 0;
    std::vector<MountedVolume> volumes;  // folders offered as mounted volumes
};

}  // namespace reelcast::test

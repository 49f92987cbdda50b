/*
 * Replaces the desktop's dialogs and system actions with scripted ones: each dialog takes the next
 * answer from its queue, and calls leave a record for tests to inspect.
 */
#include "support/FakeDesktop.h"

namespace reelcast::test {

// Without a queued answer, a box with Yes and No gets No and others get OK, so nothing waits for a
// user.
int FakeDesktop::MessageBox(const QString& text, const QString& caption, unsigned flags) {
    messages.push_back({text, caption, flags});
    if (!answers.empty()) {
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    const unsigned buttons = flags & mb::ButtonsMask;
    return buttons == mb::YesNo || buttons == mb::YesNoCancel ? mb::IdNo : mb::IdOk;
}

QStringList FakeDesktop::OpenFileNames(const QString&, const QString&, const QString&) {
    if (openAnswers.empty())
        return {};
    QStringList answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
}

QString FakeDesktop::ChooseFolder(const QString&, const QString&) {
    if (folderAnswers.empty())
        return {};
    QString answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}

QString FakeDesktop::SaveFileName(const QString&, const QString& suggested, const QString&) {
    // Recorded before the queue is checked, so the suggestion is kept even when the result is
    // empty.
    saveSuggested << suggested;
    if (saveAnswers.empty())
        return {};
    QString answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

bool FakeDesktop::OpenWithShell(const QString& pathOrUrl) {
    shellOpened.append(pathOrUrl);
    return shellOpens;
}

bool FakeDesktop::ShutDownSystem() {
    ++shutdownRequests;
    return shutdownAccepted;
}

void FakeDesktop::SetBusyCursor(CursorKind) {
    ++busyCursorCalls;
    busy = true;
}

// Calls are not nested: one restore clears busy after several SetBusyCursor calls, while their
// count stays.
void FakeDesktop::RestoreCursor() {
    busy = false;
}

}  // namespace reelcast::test

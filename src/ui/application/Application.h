#pragma once

#include <QApplication>

namespace reelcast {

// The GUI application object. An exception that escapes an event handler is shown in a message
// box instead of ending the program.
class Application : public QApplication {
    Q_OBJECT
  public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an exception the way the program shows every unexpected one.
void ShowException(const std::exception& e);

}  // namespace reelcast

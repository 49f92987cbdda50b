#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace reelcast {

// SIGTERM and SIGHUP (a logout, a closed terminal, a service manager stopping the program) told
// on the main thread. The handler only writes the signal's number into a pipe of the object's
// own; the pipe's notifier tells the event loop, where anything may be done.
class TEndSignals : public QObject {
    Q_OBJECT
  public:
    explicit TEndSignals(QObject* parent = nullptr);
    // The handlers there were before come back.
    ~TEndSignals() override;
    TEndSignals(const TEndSignals&) = delete;
    TEndSignals& operator=(const TEndSignals&) = delete;

    // Whether the handlers are in place.
    [[nodiscard]] bool Listening() const { return notifier_ != nullptr; }

  signals:
    void Received(int signal);

  private:
    void Drain();

    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace reelcast

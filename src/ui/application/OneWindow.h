#pragma once

// One window for the user's session: a second start of the program hands its files to the window
// that runs already, over a local socket in the user's runtime folder, and ends. The window takes
// only what it expects: a message of bounded size, made of absolute paths of regular files.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace reelcast {

class TMainForm;

// Where the running window listens: the user's runtime folder ($XDG_RUNTIME_DIR); empty when
// there is none.
QString OneWindowSocketPath();

// The bytes a start sends for files (absolute paths).
QByteArray OneWindowMessage(const QStringList& files);

// Hands files to the window listening at socketPath; true once it has taken them, false when
// none listens or it did not answer within waitMs.
[[nodiscard]] bool HandFilesToRunningWindow(const QString& socketPath, const QStringList& files,
                                            int waitMs = 5000);

class TOneWindowServer : public QObject {
    Q_OBJECT
  public:
    explicit TOneWindowServer(QObject* parent = nullptr);
    ~TOneWindowServer() override;

    // Listens at socketPath. A socket a crashed start left there is replaced; false when another
    // window listens there or the socket cannot be made.
    [[nodiscard]] bool Listen(const QString& socketPath);

    // Files that come later go to window, which comes to the front; files that came before go
    // there now.
    void DeliverTo(TMainForm* window);

  signals:
    // A second start handed these files over (possibly none: it only wants the window).
    void FilesArrived(const QStringList& files);

  private:
    void Accept();
    void Read(QLocalSocket* socket);
    void Deliver();

    QLocalServer* server_;
    QTimer* retry_;
    QPointer<TMainForm> window_;
    QStringList pending_;
    bool raise_ = false;
};

}  // namespace reelcast

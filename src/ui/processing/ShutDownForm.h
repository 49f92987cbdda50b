#pragma once

#include "ui/base/BaseForm.h"

class QLabel;
class QPushButton;
class QTimer;

namespace reelcast {

// "Auto Shutdown": counts down from 60 seconds once shown and then asks the desktop to shut the
// computer down; Shutdown does it at once, Cancel and Escape close without effect.
class TShutDownForm : public TBaseForm {
    Q_OBJECT
  public:
    static constexpr int kSeconds = 60;

    explicit TShutDownForm(QWidget* owner = nullptr);

    int SecondsLeft() const { return SecondsLeft_; }
    // What the batch made, shown under the countdown when it had failures ("2 converted, 1
    // failed").
    void SetBatchSummary(const QString& counts);
    // One second of the countdown, as the timer gives it.
    void TimerTimer();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // Closes the dialog, then asks the desktop to shut down.
    void ShutDown();

    int SecondsLeft_ = kSeconds;
    QLabel* lblInfo;
    QLabel* lblSummary;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QTimer* Timer;
};

// "System will shutdown in %d seconds".
QString ShutDownText(int seconds);

}  // namespace reelcast

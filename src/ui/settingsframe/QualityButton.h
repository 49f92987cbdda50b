#pragma once

#include <QAbstractButton>

namespace reelcast {

// What a small quality button shows.
enum class TQualityButtonKind { Step, Down, Up };

// A 13 by 13 button of a quality row: a step (a square filled while pressed) or a minus or plus
// that moves the pressed step. Drawn from the window's palette so it follows the skin.
class TQualityButton : public QAbstractButton {
    Q_OBJECT
  public:
    TQualityButton(TQualityButtonKind kind, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {13, 13}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TQualityButtonKind kind_;
};

}  // namespace reelcast

#include <QLabel>

namespace reelcast {

// A label that acts like the button beside it when clicked ("Low", "High").
class TClickLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  signals:
    void Clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace reelcast

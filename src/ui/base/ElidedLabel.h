#pragma once

#include <QLabel>

namespace reelcast {

// A one-line label that shows a long text (a file path) shortened in the middle to the width it
// has, instead of widening its window; text() stays whole and the tooltip shows it all.
class TElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TElidedLabel(QWidget* parent = nullptr);
    void SetFullText(const QString& text);

    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace reelcast

#pragma once

#include <QWidget>

class QRadioButton;

namespace reelcast {

// A yes/no choice as two radio buttons side by side: "Yes" is 1, "No" is 0.
class TYesNoEditor : public QWidget {
    Q_OBJECT
  public:
    explicit TYesNoEditor(QWidget* parent = nullptr);

    int Value() const;
    void SetValue(int value);

  signals:
    void Changed();

  private:
    QRadioButton* yes_;
    QRadioButton* no_;
};

}  // namespace reelcast

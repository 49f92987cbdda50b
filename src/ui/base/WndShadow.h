#pragma once

#include <QPointer>
#include <QWidget>

namespace reelcast {

// A window's drop shadow. The window manager draws shadows here, so these values are only its
// settings: they are range-checked and kept, and attaching changes nothing else on the window.
class TWndShadow {
  public:
    // Each refuses a value outside its range and then changes nothing.
    [[nodiscard]] bool SetSize(int size);            // -20 to 20
    [[nodiscard]] bool SetSharpness(int sharpness);  // 0 to 20
    [[nodiscard]] bool SetDarkness(int darkness);    // 0 to 255
    [[nodiscard]] bool SetPosition(int x, int y);    // each -20 to 20

    void Create(QWidget* window);
    void Remove(QWidget* window);

    int Size() const { return size_; }
    int Sharpness() const { return sharpness_; }
    int Darkness() const { return darkness_; }
    QPoint Position() const { return position_; }
    // The window it is attached to, or null.
    QWidget* Window() const { return window_; }

  private:
    int size_ = 0;
    int sharpness_ = 5;
    int darkness_ = 200;
    QPoint position_{5, 5};
    QPointer<QWidget> window_;
};

}  // namespace reelcast

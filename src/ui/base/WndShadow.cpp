/*
 * Keeps the shadow's settings, each checked against its range with both ends included, and the
 * window they are attached to.
 */
#include "ui/base/WndShadow.h"

namespace reelcast {

namespace {
bool InRange(int value, int low, int high) {
    return value >= low && value <= high;
}
}  // namespace

bool TWndShadow::SetSize(int size) {
    if (!InRange(size, -20, 20))
        return false;
    size_ = size;
    return true;
}

bool TWndShadow::SetSharpness(int sharpness) {
    if (!InRange(sharpness, 0, 20))
        return false;
    sharpness_ = sharpness;
    return true;
}

bool TWndShadow::SetDarkness(int darkness) {
    if (!InRange(darkness, 0, 255))
        return false;
    darkness_ = darkness;
    return true;
}

bool TWndShadow::SetPosition(int x, int y) {
    // Both coordinates are checked before either is stored: (2, 25) leaves x unchanged too.
    if (!InRange(x, -20, 20) || !InRange(y, -20, 20))
        return false;
    position_ = QPoint(x, y);
    return true;
}

// Replaces an earlier window; the QPointer becomes null when the window is destroyed.
void TWndShadow::Create(QWidget* window) {
    window_ = window;
}

void TWndShadow::Remove(QWidget* window) {
    // A call for a window other than the attached one changes nothing.
    if (window_ == window)
        window_ = nullptr;
}

}  // namespace reelcast

/*
 * Keeps a rectangle that the mouse can move or resize over a picture, and darkens what lies
 * outside it. A press works out what was grabbed and stores the start point and rectangle; each
 * move then computes the frame afresh from that start, and a release ends the drag. Placing by
 * code goes through the same clamping as a resize. The shade layer reads the frame's rectangle at
 * each paint instead of keeping its own, so the frame must outlive it.
 */
#include "ui/preview/CropFrame.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace reelcast {

namespace {

// value within [low, high], low winning when the range is empty.
double Within(double value, double low, double high) {
    return std::max(low, std::min(value, high));
}

}  // namespace

TCropFrame::TCropFrame(TImageView* view) : TViewLayer(view) {}

void TCropFrame::SetBounds(const QRectF& bounds) {
    bounds_ = bounds;
    // A null rectangle means not placed yet and is left so; SetRect would stretch it into a small
    // frame at the corner of the bounds.
    if (!rect_.isNull())
        SetRect(rect_);
}

void TCropFrame::SetRect(const QRectF& rect) {
    // Kept inside by the same rule as a drag of all four edges.
    rect_ = Resized(rect, {}, Left | Top | Right | Bottom);
    View()->update();
}

unsigned TCropFrame::GripAt(const QPointF& p) const {
    if (rect_.isEmpty())
        return None;
    // One pixel more than the handles reach. With a frame from 100,50 to 200,150, a point at 97,53
    // is within 5 of two edges and gives Left | Top.
    const double reach = kHandleSize + 1;
    const QRectF outer = rect_.adjusted(-reach, -reach, reach, reach);
    if (!outer.contains(p))
        return None;
    unsigned grip = None;
    if (std::abs(p.x() - rect_.left()) <= reach)
        grip |= Left;
    else if (std::abs(p.x() - rect_.right()) <= reach)
        grip |= Right;
    if (std::abs(p.y() - rect_.top()) <= reach)
        grip |= Top;
    else if (std::abs(p.y() - rect_.bottom()) <= reach)
        grip |= Bottom;
    if (grip != None)
        return grip;
    return rect_.contains(p) ? Whole : None;
}

// Right and bottom are tested before left and top, so a frame larger than its bounds ends up
// aligned to their left and top. With bounds 0 to 100, a frame 70 to 90 moved by 30 is shifted
// back to 80 to 100.
QRectF TCropFrame::Moved(const QRectF& from, QPointF delta) const {
    QRectF r = from.translated(delta);
    // Shifted back inside at the edge it crossed, keeping its size.
    if (r.right() > bounds_.right())
        r.moveRight(bounds_.right());
    if (r.left() < bounds_.left())
        r.moveLeft(bounds_.left());
    if (r.bottom() > bounds_.bottom())
        r.moveBottom(bounds_.bottom());
    if (r.top() < bounds_.top())
        r.moveTop(bounds_.top());
    return r;
}

// Only the edges in the mask move, and each is first held kMinimumSize away from the opposite one:
// in a frame 20 to 100 with the left bound at 0, dragging the left edge by 90 asks for 110 and
// gets 84.
QRectF TCropFrame::Resized(const QRectF& from, QPointF delta, unsigned edges) const {
    double l = from.left(), t = from.top(), r = from.right(), b = from.bottom();
    const double least = kMinimumSize;
    if (edges & Left)
        l = Within(l + delta.x(), bounds_.left(), r - least);
    if (edges & Right)
        r = Within(r + delta.x(), l + least, bounds_.right());
    if (edges & Top)
        t = Within(t + delta.y(), bounds_.top(), b - least);
    if (edges & Bottom)
        b = Within(b + delta.y(), t + least, bounds_.bottom());
    // A frame that cannot keep its least size inside the bounds takes all of them.
    if (edges & Left)
        l = Within(l, bounds_.left(), bounds_.right());
    // With a frame filling bounds 0 to 10, the first step gives a right edge of 16, which this
    // cuts back to 10.
    if (edges & Right)
        r = Within(r, l, bounds_.right());
    if (edges & Top)
        t = Within(t, bounds_.top(), bounds_.bottom());
    if (edges & Bottom)
        b = Within(b, t, bounds_.bottom());
    return QRectF(QPointF(l, t), QPointF(r, b));
}

bool TCropFrame::MousePress(const QPointF& point) {
    grip_ = GripAt(point);
    if (grip_ == None)
        return false;
    pressedAt_ = point;
    pressedRect_ = rect_;
    return true;
}

void TCropFrame::MouseMove(const QPointF& point) {
    if (grip_ == None)
        return;
    // Measured from the press, not from the last move, so a pointer that overshoots the bounds and
    // comes back meets the frame where it grabbed it.
    const QPointF delta = point - pressedAt_;
    rect_ = grip_ == Whole ? Moved(pressedRect_, delta) : Resized(pressedRect_, delta, grip_);
    if (onChanging_)
        onChanging_();
    View()->update();
}

void TCropFrame::MouseRelease(const QPointF& point) {
    // The last point has to be applied first, as MouseMove ignores calls without a grip.
    MouseMove(point);
    grip_ = None;
}

Qt::CursorShape TCropFrame::CursorAt(const QPointF& point) const {
    switch (GripAt(point)) {
        case Left:
        case Right:
            return Qt::SizeHorCursor;
        case Top:
        case Bottom:
            return Qt::SizeVerCursor;
        case Left | Top:
        case Right | Bottom:
            return Qt::SizeFDiagCursor;
        case Right | Top:
        case Left | Bottom:
            return Qt::SizeBDiagCursor;
        case Whole:
            return Qt::SizeAllCursor;
        default:
            return Qt::ArrowCursor;
    }
}

void TCropFrame::Paint(QPainter& painter) {
    if (rect_.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRectF frame = rect_.adjusted(0.5, 0.5, -0.5, -0.5);
    // Dark under light dashes: visible on any picture.
    painter.setPen(QPen(QColor(0, 0, 0, 160), 1));
    painter.drawRect(frame);
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.drawRect(frame);
    painter.setPen(QPen(QColor(0, 0, 0, 200), 1));
    painter.setBrush(Qt::white);
    // A box 7 wide plus its one-pixel outline covers 8, which is kHandleSize on each side of the
    // middle.
    const double half = kHandleSize - 0.5;
    for (double x : {rect_.left(), rect_.center().x(), rect_.right()})
        for (double y : {rect_.top(), rect_.center().y(), rect_.bottom()}) {
            if (x == rect_.center().x() && y == rect_.center().y())
                continue;
            painter.drawRect(QRectF(x - half, y - half, 2 * half, 2 * half));
        }
    painter.restore();
}

// ---- shade ----

TShadeLayer::TShadeLayer(TImageView* view, const TCropFrame* frame)
    : TViewLayer(view), frame_(frame) {}

void TShadeLayer::Paint(QPainter& painter) {
    const QRect picture = View()->PictureRect();
    if (picture.isEmpty())
        return;
    const QRectF& c = frame_->Rect();
    // Whole pixels, so that the four parts neither overlap nor leave a gap.
    const int l = std::clamp(static_cast<int>(std::lround(c.left())), picture.left(),
                             picture.left() + picture.width());
    // The limit is left plus width, since QRect::right() is one less; the lower limit l rules out
    // a negative width.
    const int r =
        std::clamp(static_cast<int>(std::lround(c.right())), l, picture.left() + picture.width());
    const int t = std::clamp(static_cast<int>(std::lround(c.top())), picture.top(),
                             picture.top() + picture.height());
    const int b =
        std::clamp(static_cast<int>(std::lround(c.bottom())), t, picture.top() + picture.height());
    const QColor shade = QColor::fromRgba(kShade);
    const int pl = picture.left(), pt = picture.top();
    const int pr = pl + picture.width(), pb = pt + picture.height();
    // The side parts span only t to b. With a 100 by 80 picture and a crop 10 to 60 by 20 to 50,
    // the four cover 2000, 3000, 300 and 1200 pixels, which is 8000 less the 1500 inside.
    painter.fillRect(QRect(pl, pt, picture.width(), t - pt), shade);  // above
    painter.fillRect(QRect(pl, b, picture.width(), pb - b), shade);   // below
    painter.fillRect(QRect(pl, t, l - pl, b - t), shade);             // left
    painter.fillRect(QRect(r, t, pr - r, b - t), shade);              // right
}

}  // namespace reelcast

#pragma once

#include <QRectF>
#include <functional>

#include "ui/preview/ImageView.h"

namespace reelcast {

// The cropping rectangle over a view's picture: a frame with handles at its corners and edge
// middles that the user moves or resizes with the mouse. It stays inside its bounds (the
// picture) and never gets smaller than kMinimumSize in either direction.
class TCropFrame : public TViewLayer {
  public:
    static constexpr int kHandleSize = 4;  // pixels from the handle's middle to its edge
    static constexpr int kMinimumSize = 16;

    explicit TCropFrame(TImageView* view);

    // Where the frame may go; the frame is placed again inside.
    void SetBounds(const QRectF& bounds);
    const QRectF& Bounds() const { return bounds_; }
    // Places the frame, kept inside the bounds.
    void SetRect(const QRectF& rect);
    const QRectF& Rect() const { return rect_; }
    // Called after each step of a drag by the user, not when the frame is placed by code.
    void SetOnChanging(std::function<void()> handler) { onChanging_ = std::move(handler); }

    // What a press grabs: any of the four edges (two at a corner), or the whole frame.
    enum TGrip : unsigned { None = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, Whole = 16 };
    // What the drag under way holds; None between drags.
    unsigned Grip() const { return grip_; }

    void Paint(QPainter& painter) override;
    [[nodiscard]] bool MousePress(const QPointF& point) override;
    void MouseMove(const QPointF& point) override;
    void MouseRelease(const QPointF& point) override;
    Qt::CursorShape CursorAt(const QPointF& point) const override;

  private:
    unsigned GripAt(const QPointF& point) const;
    QRectF Moved(const QRectF& from, QPointF delta) const;
    QRectF Resized(const QRectF& from, QPointF delta, unsigned edges) const;

    QRectF bounds_, rect_;
    unsigned grip_ = None;
    QPointF pressedAt_;
    QRectF pressedRect_;
    std::function<void()> onChanging_;
};

// Darkens the picture outside a cropping rectangle by half.
class TShadeLayer : public TViewLayer {
  public:
    static constexpr QRgb kShade = 0x7F000000;  // black, alpha 127

    TShadeLayer(TImageView* view, const TCropFrame* frame);
    void Paint(QPainter& painter) override;

  private:
    const TCropFrame* frame_;
};

}  // namespace reelcast

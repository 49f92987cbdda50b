/*
 * Paints one 32-bit picture inside a widget and draws a stack of layers over it. A writer takes
 * the pixels from Canvas, fills them and calls PictureChanged, which schedules a repaint;
 * paintEvent then places the picture by PictureRect and paints the visible layers from the bottom
 * up. Left presses travel the other way, from the top layer down, and the layer that takes one
 * holds the mouse through grabbed_ until the left button is released. Layers register and
 * unregister themselves through their view, so the view must outlive them.
 */
#include "ui/preview/ImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace reelcast {

// ---- layers ----

TViewLayer::TViewLayer(TImageView* view) : view_(view) {
    view_->AddLayer(this);
}

TViewLayer::~TViewLayer() {
    view_->RemoveLayer(this);
}

void TViewLayer::SetVisible(bool visible) {
    if (visible_ == visible)
        return;
    visible_ = visible;
    view_->update();
}

// ---- the view ----

TImageView::TImageView(QWidget* parent) : QWidget(parent) {
    // Qt then skips clearing the widget before a paint, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);  // the pointer's shape follows the layers
}

TImageView::~TImageView() = default;

void TImageView::SetScale(TImageScale scale) {
    scale_ = scale;
    update();
}

void TImageView::SetBackground(const QColor& color) {
    background_ = color;
    update();
}

QImage& TImageView::Canvas(int width, int height) {
    if (picture_.width() != width || picture_.height() != height ||
        picture_.format() != QImage::Format_RGB32) {
        // A negative size counts as 0 and gives a null image, for which PictureRect is empty.
        // Scan-line pointers taken from the old image are invalid after this.
        picture_ = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
        picture_.fill(Qt::black);
        update();
    }
    return picture_;
}

void TImageView::PictureChanged() {
    ++shown_;
    update();
    emit PictureShown();
}

void TImageView::SetPicture(const QImage& image) {
    picture_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    update();
}

QRect TImageView::PictureRect() const {
    if (picture_.isNull() || picture_.width() <= 0 || picture_.height() <= 0)
        return {};
    const int vw = width(), vh = height();
    const int pw = picture_.width(), ph = picture_.height();
    QSize size(pw, ph);
    switch (scale_) {
        case TImageScale::Stretch:
            return rect();
        case TImageScale::ActualSize:
            break;
        case TImageScale::FitInside:
            // A 320 x 240 picture in a 640 x 480 view stays as it is, while 1280 x 720 goes on to
            // Fit and becomes 640 x 360.
            if (pw <= vw && ph <= vh)
                break;
            [[fallthrough]];
        case TImageScale::Fit:
            size = QSize(pw, ph).scaled(vw, vh, Qt::KeepAspectRatio);
            break;
    }
    // The room left over is halved: 640 x 360 in a 640 x 480 view starts at (0, 60). With
    // ActualSize a picture larger than the view gets negative offsets, so its middle stays
    // visible.
    return {(vw - size.width()) / 2, (vh - size.height()) / 2, size.width(), size.height()};
}

void TImageView::BringToFront(TViewLayer* layer) {
    const auto it = std::find(layers_.begin(), layers_.end(), layer);
    if (it == layers_.end())
        return;
    layers_.erase(it);
    layers_.push_back(layer);
    update();
}

void TImageView::AddLayer(TViewLayer* layer) {
    layers_.push_back(layer);
    update();
}

void TImageView::RemoveLayer(TViewLayer* layer) {
    std::erase(layers_, layer);
    // A layer may be destroyed during a drag; without this the next mouse move would call through
    // a dangling pointer.
    if (grabbed_ == layer)
        grabbed_ = nullptr;
    update();
}

void TImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    const QRect target = PictureRect();
    if (!target.isEmpty()) {
        if (target.size() != picture_.size())
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture_);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    for (TViewLayer* layer : layers_)
        if (layer->Visible())
            layer->Paint(painter);
}

void TImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit Resized();
}

void TImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
        if ((*it)->Visible() && (*it)->MousePress(event->position())) {
            grabbed_ = *it;
            return;
        }
    QWidget::mousePressEvent(event);
}

void TImageView::mouseMoveEvent(QMouseEvent* event) {
    if (grabbed_) {
        grabbed_->MouseMove(event->position());
        return;
    }
    // The arrow stands for "nothing here", so the search goes down from the top until a visible
    // layer names another shape.
    Qt::CursorShape shape = Qt::ArrowCursor;
    for (auto it = layers_.rbegin(); it != layers_.rend() && shape == Qt::ArrowCursor; ++it)
        if ((*it)->Visible())
            shape = (*it)->CursorAt(event->position());
    if (shape == Qt::ArrowCursor)
        unsetCursor();
    else
        setCursor(shape);
    QWidget::mouseMoveEvent(event);
}

void TImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (grabbed_ && event->button() == Qt::LeftButton) {
        TViewLayer* layer = grabbed_;
        // The grab is cleared before the layer is told, so the view no longer holds the layer
        // while its release handler runs.
        grabbed_ = nullptr;
        layer->MouseRelease(event->position());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace reelcast

#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <vector>

class QPainter;

namespace reelcast {

class TImageView;

// How the view places its picture.
enum class TImageScale {
    Fit,         // as large as the view allows, aspect kept, centred
    FitInside,   // shrunk to fit but never enlarged, aspect kept, centred
    Stretch,     // fills the view
    ActualSize,  // one picture pixel to one view pixel, centred
};

// Something drawn over a view's picture (a cropping rectangle, a shade) that may take the mouse.
// A layer adds itself to the view on top of the others and takes itself off when destroyed; the
// view never owns it. Coordinates are the view's.
class TViewLayer {
  public:
    explicit TViewLayer(TImageView* view);
    virtual ~TViewLayer();
    TViewLayer(const TViewLayer&) = delete;
    TViewLayer& operator=(const TViewLayer&) = delete;

    TImageView* View() const { return view_; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    virtual void Paint(QPainter& painter) = 0;
    // A press the layer takes: it then receives the moves and the release.
    [[nodiscard]] virtual bool MousePress(const QPointF&) { return false; }
    virtual void MouseMove(const QPointF&) {}
    virtual void MouseRelease(const QPointF&) {}
    // The pointer's shape over point, or Qt::ArrowCursor where the layer takes nothing.
    virtual Qt::CursorShape CursorAt(const QPointF&) const { return Qt::ArrowCursor; }

  private:
    TImageView* view_;
    bool visible_ = true;
};

// Shows one 32-bit picture on a plain background with layers over it. Whoever draws into it
// writes the view's own picture (Canvas) and then calls PictureChanged: showing a new picture of
// the same size allocates nothing.
class TImageView : public QWidget {
    Q_OBJECT
  public:
    explicit TImageView(QWidget* parent = nullptr);
    ~TImageView() override;

    void SetScale(TImageScale scale);
    TImageScale Scale() const { return scale_; }
    void SetBackground(const QColor& color);

    // The picture, width x height, to be written; made anew (black) only when the size changes.
    QImage& Canvas(int width, int height);
    // The canvas holds a new picture: repaint and count it.
    void PictureChanged();
    // Shows a copy of image (an idle picture); a null image shows the background only.
    void SetPicture(const QImage& image);
    const QImage& Picture() const { return picture_; }
    // Where the picture is drawn; empty without one.
    QRect PictureRect() const;
    // Pictures shown through PictureChanged since the view was made.
    int PicturesShown() const { return shown_; }

    // Layers in painting order, the last on top.
    const std::vector<TViewLayer*>& Layers() const { return layers_; }
    void BringToFront(TViewLayer* layer);

  signals:
    void Resized();
    void PictureShown();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    friend class TViewLayer;
    void AddLayer(TViewLayer* layer);
    void RemoveLayer(TViewLayer* layer);

    QImage picture_;
    TImageScale scale_ = TImageScale::FitInside;
    QColor background_ = Qt::black;
    std::vector<TViewLayer*> layers_;
    TViewLayer* grabbed_ = nullptr;  // the layer that took the mouse press
    int shown_ = 0;
};

}  // namespace reelcast

#pragma once

#include <QFrame>
#include <functional>
#include <optional>

#include "ui/edit/SegmentSpan.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace reelcast {

class TSplitItemFrame;

// The bar of a segment row: where the segment lies in the file, with a handle at each end.
class TSegmentBar : public QWidget {
  public:
    explicit TSegmentBar(TSplitItemFrame* frame);
    // The drawable area, inside the bar's border.
    QRect Area() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    TSplitItemFrame* frame_;
};

// One row of the segment list: one segment of the file from an in point to an out point, set by
// typing the times or by dragging the bar or its ends. It knows nothing of the task; the window
// reads its points and hears of it through three call-backs.
class TSplitItemFrame : public QFrame {
    Q_OBJECT
  public:
    static constexpr int kHeight = 50;
    static constexpr int kMinimumWidth = 665;

    using FrameHandler = std::function<void(TSplitItemFrame*)>;
    using SeekHandler = std::function<void(double seconds)>;

    // A row for the whole file: start and end open.
    TSplitItemFrame(QWidget* parent, double duration, int index);

    void SetHandlers(FrameHandler removed, SeekHandler seekTo, FrameHandler selected);

    int Index() const { return index_; }
    void SetIndex(int index);
    double Start() const { return start_; }
    double End() const { return end_; }
    // Stored values: -1 is the start or the end of the file. Followed by a relabel.
    void SetPoints(double start, double end);
    double Duration() const { return duration_; }
    // The times the row shows: 0 for an open start, the duration for an open end.
    double EffectiveStart() const;
    double EffectiveEnd() const;

    void Relabel();
    void Select(bool selected);
    bool Selected() const { return selected_; }
    TSegmentDrag Drag() const { return drag_; }
    // The span on the bar as it is drawn now.
    TSegmentSpan Span() const;
    // The length the row shows: of the points as typed, where the fields hold points they would
    // take, else of the stored ones.
    double ShownDuration() const { return shownDuration_; }

    // Events of the row's controls.
    void GaugeMouseDown(int x);
    void GaugeMouseMove(int x);
    void GaugeMouseUp();
    void btnRemoveClick();
    void edtInPointRightButtonClick();
    void edtOutPointRightButtonClick();
    void edtInPointExit();
    void edtOutPointExit();
    void PanelEnter();

  signals:
    // The length the row shows changed: a point typed, dragged or set.
    void DurationChanged();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // What leaving the in or out point field would store (-1 for an open side), or nullopt when
    // it would refuse the text. A text still showing the stored point keeps it to the fraction.
    std::optional<double> TypedStart() const;
    std::optional<double> TypedEnd() const;
    // Why a typed in point starts no segment of the file, in the engine's words: at or past its
    // end. Empty for any other text.
    QString PastTheEnd(const QString& typedStart) const;
    // The length from the typed points, or from the stored ones where the text would be refused.
    void ShowTypedDuration();
    // The in or out point typed wrong: the old value again, the message, the focus back.
    void Refuse(QLineEdit* edit, double shown, const QString& message);
    void Seek(double seconds);

    QLabel* lblSegmentName;
    QLineEdit* edtInPoint;
    QToolButton* btnInPoint;
    QLineEdit* edtOutPoint;
    QToolButton* btnOutPoint;
    QLabel* lblDurationValue;
    QToolButton* btnRemove;
    TSegmentBar* Gauge;

    int index_;
    double duration_;
    double start_ = -1, end_ = -1;
    double shownDuration_ = -1;
    TSegmentDrag drag_ = TSegmentDrag::None;
    int dragOffset_ = 0;
    TSegmentSpan dragSpan_;  // where the drag began
    bool selected_ = false;
    bool refusing_ = false;  // a message about a typed point is up
    FrameHandler onRemoved_, onSelected_;
    SeekHandler onSeek_;
};

}  // namespace reelcast

/*
 * Shows one segment as a row with two time fields, jump and remove buttons and a bar to drag.
 * start_ and end_ hold its points, -1 standing for the start or end of the source. The bar hands
 * its mouse events to the row, which turns pixels into points, refreshes the fields and seeks.
 * Typed text changes just the shown duration until editing ends; then it is stored or refused. The
 * owner hears of selection, seeking and removal through its handlers, and of a new length through
 * DurationChanged.
 */
#include "ui/edit/SplitItemFrame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ProductInfo.h"
#include "core/ShellHelpers.h"
#include "engine/TaskLimits.h"
#include "ui/edit/EditTimes.h"
#include "ui/resources/FixedPictures.h"
#include "ui/resources/ResourceForm.h"

namespace reelcast {

namespace {

QIcon SmallIcon(TSmallImage image) {
    const TResourceForm* resources = ResourceForm();
    return resources ? resources->ImageList16x16.Icon(static_cast<int>(image)) : QIcon();
}

QToolButton* SmallButton(QWidget* parent, const char* name, const QString& hint,
                         TSmallImage image) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setAutoRaise(true);
    button->setIcon(SmallIcon(image));
    button->setIconSize(QSize(16, 16));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel* Caption(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setProperty("skin", QStringLiteral("Hint"));
    return label;
}

// A style sheet rule that tests a property is not looked at again when the property changes;
// unpolish and polish force that.
void Restyle(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace

TSegmentBar::TSegmentBar(TSplitItemFrame* frame) : QWidget(frame), frame_(frame) {
    setObjectName(QStringLiteral("Gauge"));
    setProperty("skin", QStringLiteral("gauge2"));
    setAttribute(Qt::WA_StyledBackground);
    // Moves must arrive without a pressed button too, for the cursor shapes of GaugeMouseMove.
    setMouseTracking(true);
    setFixedHeight(14);
    setAccessibleName(QStringLiteral("Segment"));
}

// The bar inside its one-pixel border. Spans count from its left edge, so painting, mouse
// positions and the conversion to times must all use it.
QRect TSegmentBar::Area() const {
    return rect().adjusted(1, 1, -1, -1);
}

void TSegmentBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // A widget with its own paintEvent has to draw its style sheet background itself.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    const QRect area = Area();
    const TSegmentSpan span = frame_->Span();
    const QRect covered(area.left() + span.Left, area.top(), span.Width(), area.height());
    const TResourceForm* resources = ResourceForm();
    const QImage picture = resources && !resources->SplitAreaImage.isNull()
                               ? resources->SplitAreaImage
                               : BuiltInSplitAreaImage();
    painter.drawImage(covered, picture);
    painter.setPen(Qt::black);
    painter.setBrush(QColor(0, 255, 0));  // lime
    // The outline adds a pixel to the width, so 4 covers the 5 of kHandleWidth. The right handle
    // ends with the span: for a span from 10 to 50 it covers pixels 45 to 49.
    painter.drawRect(QRect(covered.left(), area.top(), kHandleWidth - 1, area.height() - 1));
    painter.drawRect(QRect(covered.left() + covered.width() - kHandleWidth, area.top(),
                           kHandleWidth - 1, area.height() - 1));
}

void TSegmentBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        frame_->GaugeMouseDown(static_cast<int>(event->position().x()) - Area().left());
}

void TSegmentBar::mouseMoveEvent(QMouseEvent* event) {
    frame_->GaugeMouseMove(static_cast<int>(event->position().x()) - Area().left());
}

void TSegmentBar::mouseReleaseEvent(QMouseEvent*) {
    frame_->GaugeMouseUp();
}

TSplitItemFrame::TSplitItemFrame(QWidget* parent, double duration, int index)
    : QFrame(parent), index_(index), duration_(duration) {
    setObjectName(QStringLiteral("SplitItemFrame"));
    setProperty("skin", QStringLiteral("StylePanel"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kHeight);
    setMinimumWidth(kMinimumWidth);
    // A click on the row's free area takes the focus out of a time field, which ends its editing
    // and has the text stored or refused.
    setFocusPolicy(Qt::ClickFocus);

    lblSegmentName = new QLabel(QStringLiteral("Segment 01"), this);
    lblSegmentName->setObjectName(QStringLiteral("lblSegmentName"));
    lblSegmentName->setProperty("skin", QStringLiteral("Heading"));
    lblSegmentName->setMinimumWidth(90);
    auto* inCaption = Caption(this, QStringLiteral("In Point:"));
    edtInPoint = new QLineEdit(this);
    edtInPoint->setObjectName(QStringLiteral("edtInPoint"));
    inCaption->setBuddy(edtInPoint);
    btnInPoint =
        SmallButton(this, "btnInPoint", QStringLiteral("Go to In Point"), TSmallImage::SplitJump);
    auto* outCaption = Caption(this, QStringLiteral("Out Point:"));
    edtOutPoint = new QLineEdit(this);
    edtOutPoint->setObjectName(QStringLiteral("edtOutPoint"));
    outCaption->setBuddy(edtOutPoint);
    btnOutPoint =
        SmallButton(this, "btnOutPoint", QStringLiteral("Go to Out Point"), TSmallImage::SplitJump);
    for (QLineEdit* edit : {edtInPoint, edtOutPoint}) {
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000:00:00")) +
                            16);
        edit->installEventFilter(this);
    }
    edtInPoint->setAccessibleName(QStringLiteral("In Point"));
    edtOutPoint->setAccessibleName(QStringLiteral("Out Point"));
    auto* durationCaption = Caption(this, QStringLiteral("Duration:"));
    lblDurationValue = new QLabel(this);
    lblDurationValue->setObjectName(QStringLiteral("lblDurationValue"));
    btnRemove = SmallButton(this, "btnRemove", QStringLiteral("Remove"), TSmallImage::SplitRemove);
    Gauge = new TSegmentBar(this);

    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    line->addWidget(lblSegmentName);
    line->addSpacing(8);
    line->addWidget(inCaption);
    line->addWidget(edtInPoint);
    line->addWidget(btnInPoint);
    line->addSpacing(12);
    line->addWidget(outCaption);
    line->addWidget(edtOutPoint);
    line->addWidget(btnOutPoint);
    line->addSpacing(12);
    line->addWidget(durationCaption);
    line->addWidget(lblDurationValue);
    line->addStretch(1);
    line->addWidget(btnRemove);
    auto* layout = new QVBoxLayout(this);
    // The bar is 32 pixels narrower than the row, the remove icon near its right end.
    layout->setContentsMargins(16, 3, 16, 4);
    layout->setSpacing(3);
    layout->addLayout(line);
    layout->addWidget(Gauge);

    for (QLabel* label : {lblSegmentName, inCaption, outCaption, durationCaption, lblDurationValue})
        label->installEventFilter(this);

    connect(btnRemove, &QToolButton::clicked, this, &TSplitItemFrame::btnRemoveClick);
    connect(btnInPoint, &QToolButton::clicked, this, &TSplitItemFrame::edtInPointRightButtonClick);
    connect(btnOutPoint, &QToolButton::clicked, this,
            &TSplitItemFrame::edtOutPointRightButtonClick);
    connect(edtInPoint, &QLineEdit::editingFinished, this, &TSplitItemFrame::edtInPointExit);
    connect(edtOutPoint, &QLineEdit::editingFinished, this, &TSplitItemFrame::edtOutPointExit);
    for (QLineEdit* edit : {edtInPoint, edtOutPoint})
        connect(edit, &QLineEdit::textChanged, this, &TSplitItemFrame::ShowTypedDuration);
    Relabel();
}

void TSplitItemFrame::SetHandlers(FrameHandler removed, SeekHandler seekTo, FrameHandler selected) {
    onRemoved_ = std::move(removed);
    onSeek_ = std::move(seekTo);
    onSelected_ = std::move(selected);
}

void TSplitItemFrame::SetIndex(int index) {
    index_ = index;
    Relabel();
}

void TSplitItemFrame::SetPoints(double start, double end) {
    start_ = start;
    end_ = end;
    Relabel();
}

double TSplitItemFrame::EffectiveStart() const {
    return start_ == -1 ? 0 : start_;
}

double TSplitItemFrame::EffectiveEnd() const {
    return end_ == -1 ? duration_ : end_;
}

// Writing a field fires ShowTypedDuration while the other may still hold old text, so the call
// after both settles the length. It is also needed when a point moves by less than a second and
// neither text changes.
void TSplitItemFrame::Relabel() {
    lblSegmentName->setText(QString::asprintf("Segment %02u", static_cast<unsigned>(index_ + 1)));
    edtInPoint->setText(TimeText(EffectiveStart()));
    edtOutPoint->setText(TimeText(EffectiveEnd()));
    ShowTypedDuration();
    Gauge->update();
}

TSegmentSpan TSplitItemFrame::Span() const {
    return SpanOf(EffectiveStart(), EffectiveEnd(), duration_, Gauge->Area().width());
}

// The flag is set before the handler runs, and only a selection calls it, so the owner can
// deselect the previous row from inside the handler.
void TSplitItemFrame::Select(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    setProperty("skin", selected ? QStringLiteral("StylePanel3") : QStringLiteral("StylePanel"));
    Restyle(this);
    if (selected && onSelected_)
        onSelected_(this);
}

void TSplitItemFrame::PanelEnter() {
    Select(true);
}

// Remembers the span and the pointer's distance from the dragged edge, from which GaugeMouseMove
// works. A press that grabs nothing leaves drag_ at None, and moves then just set the cursor.
void TSplitItemFrame::GaugeMouseDown(int x) {
    Select(true);
    dragSpan_ = Span();
    drag_ = DragAt(dragSpan_, x, dragOffset_);
}

void TSplitItemFrame::GaugeMouseMove(int x) {
    if (drag_ == TSegmentDrag::None) {
        int offset = 0;
        switch (DragAt(Span(), x, offset)) {
            case TSegmentDrag::InPoint:
            case TSegmentDrag::OutPoint:
                Gauge->setCursor(Qt::SizeHorCursor);
                break;
            case TSegmentDrag::Whole:
                Gauge->setCursor(Qt::SizeAllCursor);
                break;
            case TSegmentDrag::None:
                Gauge->unsetCursor();
                break;
        }
        return;
    }
    const int width = Gauge->Area().width();
    const TSegmentSpan span = Dragged(drag_, dragSpan_, x, dragOffset_, width);
    if (drag_ != TSegmentDrag::Whole)
        dragSpan_ = span;  // a handle drag goes on from where the handle is
    // Both points are taken from whole pixels, also the one not dragged: with 3600 s on 600
    // pixels, one pixel is 6 s.
    TimesOfSpan(span, width, duration_, start_, end_);
    Relabel();
    Seek(drag_ == TSegmentDrag::OutPoint ? EffectiveEnd() : EffectiveStart());
}

void TSplitItemFrame::GaugeMouseUp() {
    Gauge->unsetCursor();
    drag_ = TSegmentDrag::None;
}

// The owner deletes the row later, so it is hidden at once.
void TSplitItemFrame::btnRemoveClick() {
    hide();
    if (onRemoved_)
        onRemoved_(this);
}

// Uses the stored point; text still being typed does not count yet.
void TSplitItemFrame::edtInPointRightButtonClick() {
    Seek(EffectiveStart());
}

void TSplitItemFrame::edtOutPointRightButtonClick() {
    Seek(EffectiveEnd());
}

// An untouched text returns start_ itself, as the field drops fractions: 12.5 shows as 00:00:12
// and would otherwise become 12. Zero is stored as -1, and a start at or behind the stored end
// gives no value, which edtInPointExit refuses.
std::optional<double> TSplitItemFrame::TypedStart() const {
    const QString text = edtInPoint->text();
    if (text == TimeText(EffectiveStart()))
        return start_;
    const double v = ParsePointText(text);
    if (v >= 0 && v < EffectiveEnd())
        return v == 0 ? -1 : v;
    return std::nullopt;
}

// Asks CheckSegment about the typed start alone, with the end left open. Text that is no time
// gives an empty answer, and edtInPointExit then shows its plain message.
QString TSplitItemFrame::PastTheEnd(const QString& typedStart) const {
    const double start = ParsePointText(typedStart);
    if (start < 0)
        return {};
    return CheckSegment({true, start, -1}, duration_ > 0 ? duration_ : -1).Failure().Why;
}

std::optional<double> TSplitItemFrame::TypedEnd() const {
    const QString text = edtOutPoint->text();
    if (text == TimeText(EffectiveEnd()))
        return end_;
    double v = ParsePointText(text);
    if (v >= 0 && v > EffectiveStart()) {
        // The field shows whole seconds, so an end in the last second means the end of the source:
        // of 100.7 s, a typed 00:01:40 is 100, above 99.7, and is stored as -1. Later times are
        // cut to the end in the same way.
        if (v > duration_ - 1)
            v = duration_;
        return v == duration_ ? -1 : v;
    }
    return std::nullopt;
}

// Text that is not acceptable counts as the stored point, so a half-typed time does not disturb
// the duration. shownDuration_ is set before the signal so that a listener run at once finds the
// new value; an equal length sends no signal.
void TSplitItemFrame::ShowTypedDuration() {
    const double start = TypedStart().value_or(start_);
    const double end = TypedEnd().value_or(end_);
    const double length = (end == -1 ? duration_ : end) - (start == -1 ? 0 : start);
    lblDurationValue->setText(TimeText(length));
    if (length != shownDuration_) {
        shownDuration_ = length;
        emit DurationChanged();
    }
}

// Runs on Enter and when the field loses the focus. The duration needs no update here, as
// textChanged has already seen to it.
void TSplitItemFrame::edtInPointExit() {
    if (refusing_)
        return;
    if (const std::optional<double> start = TypedStart()) {
        start_ = *start;
    } else if (const QString past = PastTheEnd(edtInPoint->text()); !past.isEmpty()) {
        Refuse(edtInPoint, EffectiveStart(),
               QStringLiteral("Invalid In Point: %1. Previous value resumed.").arg(past));
    } else {
        Refuse(edtInPoint, EffectiveStart(),
               QStringLiteral("Invalid In Point. Previous value resumed."));
    }
    Gauge->update();
}

void TSplitItemFrame::edtOutPointExit() {
    if (refusing_)
        return;
    if (const std::optional<double> end = TypedEnd())
        end_ = *end;
    else
        Refuse(edtOutPoint, EffectiveEnd(),
               QStringLiteral("Invalid Out Point. Previous value resumed."));
    Gauge->update();
}

// The message box and the focus changes can end the field's editing again; refusing_ makes the
// exit handlers return at once then, instead of opening a second message. Resetting the text first
// brings the shown duration back as well.
void TSplitItemFrame::Refuse(QLineEdit* edit, double shown, const QString& message) {
    refusing_ = true;
    edit->setText(TimeText(shown));
    ShowMessageBox(message, ProductInfo().ApplicationName, mb::IconInformation);
    edit->setFocus();
    refusing_ = false;
}

void TSplitItemFrame::Seek(double seconds) {
    if (onSeek_)
        onSeek_(seconds);
}

void TSplitItemFrame::mousePressEvent(QMouseEvent* event) {
    PanelEnter();
    QFrame::mousePressEvent(event);
}

// The fields take presses and focus for themselves, so the row watches them to become selected.
// The event is passed on, so they still react to it.
bool TSplitItemFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)
        PanelEnter();
    return QFrame::eventFilter(watched, event);
}

}  // namespace reelcast

/*
 * Paints the small buttons of a quality row by hand and makes a label clickable. The kind given at
 * construction decides whether a button can stay checked and which picture it gets. Colours are
 * read from the palette at every paint, so a changed palette shows at the next one.
 */
#include "ui/settingsframe/QualityButton.h"

#include <QMouseEvent>
#include <QPainter>

namespace reelcast {

TQualityButton::TQualityButton(TQualityButtonKind kind, QWidget* parent)
    : QAbstractButton(parent), kind_(kind) {
    setCheckable(kind == TQualityButtonKind::Step);
    setFixedSize(13, 13);
    // The button can be reached with the Tab key, but a mouse click does not take the focus from
    // the field in use.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setProperty("skin", kind == TQualityButtonKind::Step   ? "QualityButton"
                        : kind == TQualityButtonKind::Down ? "SubQualityButton"
                                                           : "AddQualityButton");
}

void TQualityButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const bool enabled = isEnabled();
    const QColor accent = enabled ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid);
    const QColor line = enabled ? pal.color(QPalette::WindowText) : pal.color(QPalette::Mid);
    // Half a pixel inwards puts the one-pixel outline on pixel centres, from 0.5 to 12.5 of 13, so
    // it stays sharp and is not cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (kind_ == TQualityButtonKind::Step) {
        p.setPen(QPen(isChecked() ? accent : pal.color(QPalette::Mid), 1));
        p.setBrush(isChecked()    ? accent
                   : underMouse() ? pal.color(QPalette::Midlight)
                                  : pal.color(QPalette::Base));
        p.drawRoundedRect(box, 2, 2);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(underMouse() && enabled ? pal.color(QPalette::Midlight) : Qt::transparent);
        p.drawRoundedRect(box, 2, 2);
        p.setPen(QPen(line, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 6.5), QPointF(10, 6.5));
        if (kind_ == TQualityButtonKind::Up)
            p.drawLine(QPointF(6.5, 3), QPointF(6.5, 10));
    }
    if (hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

}  // namespace reelcast

namespace reelcast {

// A press that is dragged off the label and released outside does not count as a click, as with a
// real button.
void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (isEnabled() && rect().contains(event->position().toPoint()))
        emit Clicked();
}

}  // namespace reelcast

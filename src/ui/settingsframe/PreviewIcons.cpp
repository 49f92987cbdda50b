/*
 * Paints a speaker symbol in a given colour and packs a normal and a double-density picture into
 * one icon.
 */
#include "ui/settingsframe/PreviewIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace reelcast {

namespace {

QPixmap Speaker(bool muted, const QColor& color, int scale) {
    QPixmap pixmap(14 * scale, 15 * scale);
    // Lets the drawing below use the same 14 by 15 coordinates at both scales; at scale 2 they
    // cover 28 by 30 real pixels.
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath body;
    body.moveTo(1, 5.5);
    body.lineTo(4, 5.5);
    body.lineTo(7.5, 2);
    body.lineTo(7.5, 13);
    body.lineTo(4, 9.5);
    body.lineTo(1, 9.5);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap));
    if (muted) {
        p.drawLine(QPointF(9.5, 5.5), QPointF(13, 9.5));
        p.drawLine(QPointF(13, 5.5), QPointF(9.5, 9.5));
    } else {
        // Qt takes angles in sixteenths of a degree, so the arc runs from -60 to +60 degrees and
        // bulges to the right, away from the speaker.
        p.drawArc(QRectF(6.5, 4.5, 4, 6), -60 * 16, 120 * 16);
        p.drawArc(QRectF(6, 2.5, 7, 10), -60 * 16, 120 * 16);
    }
    return pixmap;
}

}  // namespace

QIcon SpeakerIcon(bool muted, const QColor& color) {
    QIcon icon;
    icon.addPixmap(Speaker(muted, color, 1));
    icon.addPixmap(Speaker(muted, color, 2));
    return icon;
}

}  // namespace reelcast

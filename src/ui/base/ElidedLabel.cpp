/*
 * Shortens the text afresh at each paint, so a resize needs no further step and the stored text is
 * not touched.
 */
#include "ui/base/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace reelcast {

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
    // Ignored makes the layout disregard the text's width, which would otherwise stretch the
    // window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Markup characters in a path are shown as they are.
    setTextFormat(Qt::PlainText);
}

void TElidedLabel::SetFullText(const QString& text) {
    setText(text);
    setToolTip(text);
}

QSize TElidedLabel::minimumSizeHint() const {
    return QSize(fontMetrics().averageCharWidth() * 8, QLabel::minimumSizeHint().height());
}

void TElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                          shown, foregroundRole());
}

}  // namespace reelcast

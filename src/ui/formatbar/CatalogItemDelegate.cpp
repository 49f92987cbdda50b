/*
 * Measures and paints item view rows made of an icon, a title and a caption. The static helpers
 * give the width and height that a row's texts need, so a caller can size its view and pass a
 * height to SetRowHeight, which sizeHint then reports whatever the row holds. paint lets the style
 * draw the background first and puts the icon and texts on top, with the same padding, gap and
 * bold font as the helpers. A change to these measures on one side must be made on the other, or
 * texts get cut off.
 */
#include "ui/formatbar/CatalogItemDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

namespace reelcast {

namespace {

constexpr int kPadding = 6;
constexpr int kLineGap = 2;

QFont Bold(QFont font) {
    font.setBold(true);
    return font;
}

}  // namespace

int TCatalogItemDelegate::TextWidth(const QFont& font, const QString& title,
                                    const QString& caption) {
    // The title is measured in bold because paint draws it so; measured in the plain font it would
    // usually come out too narrow and be elided.
    const int titleWidth = QFontMetrics(Bold(font)).horizontalAdvance(title);
    const int captionWidth = QFontMetrics(font).horizontalAdvance(caption);
    return std::max(titleWidth, captionWidth);
}

int TCatalogItemDelegate::RowWidth(const QFont& font, int iconWidth, const QString& title,
                                   const QString& caption) {
    // An icon 32 wide and text 100 wide give 6 + 38 + 100 + 12 = 156; without the icon the sum is
    // 118. paint keeps 6 of the last 12 as its right margin, so 6 are spare.
    return kPadding + (iconWidth > 0 ? iconWidth + kPadding : 0) + TextWidth(font, title, caption) +
           2 * kPadding;
}

int TCatalogItemDelegate::TwoLineHeight(const QFont& font) {
    return QFontMetrics(Bold(font)).height() + kLineGap + QFontMetrics(font).height() +
           2 * kPadding;
}

QSize TCatalogItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString caption = index.data(kCaptionRole).toString();
    return {RowWidth(option.font, option.decorationSize.width(), title, caption), rowHeight_};
}

void TCatalogItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString title = opt.text;
    const QString caption = index.data(kCaptionRole).toString();

    // The background (selection included) as the style and the skin draw it, without the text.
    opt.text.clear();
    // The icon is drawn by hand below, so the style must not draw it as well; decorationSize stays
    // and still gives its place.
    opt.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    const QPalette::ColorGroup group =
        opt.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    const QColor text =
        opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QColor quiet = selected ? text : opt.palette.color(group, QPalette::PlaceholderText);
    if (selected)
        quiet.setAlphaF(0.85f);

    QRect area = opt.rect.adjusted(kPadding, 0, -kPadding, 0);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const QSize iconSize = opt.decorationSize;
    if (!iconSize.isEmpty()) {
        if (!icon.isNull()) {
            const QRect iconRect(
                QPoint(area.left(), area.top() + (area.height() - iconSize.height()) / 2),
                iconSize);
            icon.paint(painter, iconRect, Qt::AlignCenter,
                       opt.state.testFlag(QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled);
        }
        // The text moves right even when the row's icon is null, so its title does not start at
        // the left edge among rows that have one.
        area.setLeft(area.left() + iconSize.width() + kPadding);
    }

    const QFont bold = Bold(opt.font);
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics metrics(opt.font);
    painter->save();
    painter->setClipRect(opt.rect);
    if (caption.isEmpty()) {
        painter->setFont(bold);
        painter->setPen(text);
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                          boldMetrics.elidedText(title, Qt::ElideRight, area.width()));
    } else {
        // Both lines are centred as one block: heights of 16 and 16 with the gap of 2 make 34, so
        // in a row 40 high they start 3 below its top.
        const int block = boldMetrics.height() + kLineGap + metrics.height();
        const int top = area.top() + (area.height() - block) / 2;
        const QRect titleRect(area.left(), top, area.width(), boldMetrics.height());
        // QRect::bottom() is top + height - 1, hence the + 1: a title at 3 and 16 high has its
        // bottom at 18, and the caption starts at 21.
        const QRect captionRect(area.left(), titleRect.bottom() + 1 + kLineGap, area.width(),
                                metrics.height());
        painter->setFont(bold);
        painter->setPen(text);
        painter->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                          boldMetrics.elidedText(title, Qt::ElideRight, titleRect.width()));
        painter->setFont(opt.font);
        painter->setPen(quiet);
        painter->drawText(captionRect, Qt::AlignVCenter | Qt::AlignLeft,
                          metrics.elidedText(caption, Qt::ElideRight, captionRect.width()));
    }
    painter->restore();
}

}  // namespace reelcast

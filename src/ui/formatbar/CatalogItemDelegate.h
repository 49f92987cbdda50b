#pragma once

#include <QStyledItemDelegate>

namespace reelcast {

// The role holding a row's second line.
inline constexpr int kCaptionRole = Qt::UserRole + 1;

// Draws a catalogue row: the icon, the title in bold and, when there is one, the caption on a
// second line in a quieter colour. Rows are all one height.
class TCatalogItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit TCatalogItemDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void SetRowHeight(int height) { rowHeight_ = height; }
    int RowHeight() const { return rowHeight_; }

    // Width the row needs to show its texts whole beside an icon of iconWidth.
    static int TextWidth(const QFont& font, const QString& title, const QString& caption);
    static int RowWidth(const QFont& font, int iconWidth, const QString& title,
                        const QString& caption);
    // Height two lines of text need.
    static int TwoLineHeight(const QFont& font);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    int rowHeight_ = 40;
};

}  // namespace reelcast

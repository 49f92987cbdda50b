#pragma once

#include <QStyledItemDelegate>

namespace reelcast {

struct TGridRow;

// Makes the editor of a parameter row (drop-down, spin editors, yes/no radio pair, text) and
// posts every change to the row at once; a finished edit (a pick, Enter, leaving the editor) is
// announced separately.
class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  signals:
    void EditFinished();

  private:
    void Post(QWidget* editor) const;
    void Finish() const;
};

}  // namespace reelcast

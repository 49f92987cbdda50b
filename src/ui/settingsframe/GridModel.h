#pragma once

#include <QAbstractItemModel>
#include <memory>

#include "ui/resources/ListStyles.h"
#include "ui/settingsframe/GridRow.h"

namespace reelcast {

// The parameter grid's rows as a two-column tree: caption and value. Bands and parameters are
// drawn in the inspector styles; disabled rows take no edits.
class TGridModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    enum Column { CaptionColumn = 0, ValueColumn, ColumnCount };

    explicit TGridModel(QObject* parent = nullptr);
    ~TGridModel() override;

    // Replaces every row; the root itself is never shown.
    void Reset(std::unique_ptr<TGridRow> root);
    TGridRow* Root() const { return root_.get(); }
    void SetStyles(const TListStyles& styles);

    TGridRow* RowAt(const QModelIndex& index) const;
    QModelIndex IndexOf(const TGridRow* row, int column = CaptionColumn) const;
    // The first parameter row named key, in tree order; null when there is none.
    TGridRow* FindRow(const QString& key) const;
    // Every parameter row, in tree order.
    std::vector<TGridRow*> ParameterRows() const;
    // The row's value, entries or state changed in code: redraw it.
    void RowChanged(const TGridRow* row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An editor posting the user's value.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  signals:
    // The user changed a row's value through its editor.
    void Edited(TGridRow* row);

  private:
    std::unique_ptr<TGridRow> root_;
    TListStyles styles_;
};

// What a row shows in its value column: "Yes" or "No" for a yes/no row, else its text.
QString DisplayText(const TGridRow& row);

}  // namespace reelcast

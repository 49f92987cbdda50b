#pragma once

#include <QAbstractTableModel>

namespace reelcast {

class TDecoderModeMap;

// The rows of a decoder mode map in key order: extension, mode caption and note, read from the
// map when the view asks for them.
class TDecoderModeListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { ExtColumn = 0, ModeColumn, NoteColumn, ColumnCount };

    explicit TDecoderModeListModel(const TDecoderModeMap& map, QObject* parent = nullptr);

    // Rereads the row count after the map changed.
    void Refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    const TDecoderModeMap& map_;
};

}  // namespace reelcast

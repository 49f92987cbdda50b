/*
 * Serves a decoder mode map to an item view as a table and keeps no rows of its own. The view's
 * calls to data() fetch the map item anew for each cell, so a change to the map must be followed
 * by Refresh(), which makes the view count and read again. The map is held by reference and has to
 * outlive those calls.
 */
#include "ui/dialogs/DecoderModeListModel.h"

#include "backends/DecoderModeMap.h"
#include "ui/dialogs/DecoderModeCaptions.h"

namespace reelcast {

TDecoderModeListModel::TDecoderModeListModel(const TDecoderModeMap& map, QObject* parent)
    : QAbstractTableModel(parent), map_(map) {}

void TDecoderModeListModel::Refresh() {
    beginResetModel();
    endResetModel();
}

int TDecoderModeListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : map_.Count();
}

int TDecoderModeListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TDecoderModeListModel::data(const QModelIndex& index, int role) const {
    TDecoderModeMapItem item;
    // A row that the map cannot supply gives an empty value too.
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !map_.GetItem(index.row(), item))
        return {};
    switch (index.column()) {
        case ExtColumn:
            return item.Ext;
        case ModeColumn:
            return DecoderModeCaption(item.Mode);
        case NoteColumn:
            return item.Note;
        default:
            return {};
    }
}

QVariant TDecoderModeListModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
        case ExtColumn:
            return QStringLiteral("Extension Name");
        case ModeColumn:
            return QStringLiteral("Decoder Mode");
        case NoteColumn:
            return QStringLiteral("Note");
        default:
            return {};
    }
}

}  // namespace reelcast

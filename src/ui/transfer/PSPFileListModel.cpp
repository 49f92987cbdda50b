/*
 * Serves a vector of file records to a view as a flat, read-only table. SetRecords swaps the whole
 * vector inside a model reset; the other methods work out their answers from it on each call. The
 * kind, fixed at construction, decides only whether the format column exists.
 */
#include "ui/transfer/PSPFileListModel.h"

namespace reelcast {

TPSPFileListModel::TPSPFileListModel(TKind kind, QIcon rowIcon, QObject* parent)
    : QAbstractTableModel(parent), kind_(kind), rowIcon_(std::move(rowIcon)) {}

void TPSPFileListModel::SetRecords(std::vector<TPSPFileRecord> records) {
    // The swap has to stay between the begin and end calls, so that views drop their old indexes
    // and selection before they read the new rows.
    beginResetModel();
    records_ = std::move(records);
    endResetModel();
}

int TPSPFileListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row of the table, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

int TPSPFileListModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    // Columns count from 0, so FormatColumn is 3: the computer's list has 4 columns and the PSP's
    // has 3.
    return kind_ == TKind::Computer ? FormatColumn + 1 : FormatColumn;
}

QVariant TPSPFileListModel::data(const QModelIndex& index, int role) const {
    // Guards the vector access below against an index kept from a longer list.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TPSPFileRecord& record = records_[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        // Tooltips repeat the cell's text, except that the movie column gives the full path in
        // place of the name.
        case Qt::ToolTipRole:
            switch (index.column()) {
                case MovieColumn:
                    return role == Qt::ToolTipRole ? record.path : record.name;
                case SizeColumn:
                    return QStringLiteral("%1 KB").arg(record.sizeKB);
                case DateColumn:
                    return record.dateText;
                case FormatColumn:
                    // The format is optional and must be tested before it is read; a record
                    // without one shows an empty cell.
                    return record.format ? PSPVideoFormatInfo(*record.format).caption : QString();
                default:
                    return {};
            }
        case Qt::DecorationRole:
            return index.column() == MovieColumn ? QVariant(rowIcon_) : QVariant();
        case Qt::TextAlignmentRole:
            return index.column() == SizeColumn ? QVariant(Qt::AlignCenter)
                                                : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant TPSPFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    // Headings are aligned like the cells below them in data(); change both together.
    if (role == Qt::TextAlignmentRole)
        return section == SizeColumn ? QVariant(Qt::AlignCenter)
                                     : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
        case MovieColumn:
            return QStringLiteral("Movie");
        case SizeColumn:
            return QStringLiteral("File Size");
        case DateColumn:
            return QStringLiteral("Modified Date");
        case FormatColumn:
            return kind_ == TKind::Computer ? QStringLiteral("Video Format") : QVariant();
        default:
            return {};
    }
}

}  // namespace reelcast

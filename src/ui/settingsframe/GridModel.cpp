/*
 * Presents a tree of grid rows to Qt's views as a two-way model with a caption and a value side.
 * The model owns the tree through its hidden root, and each index carries a plain pointer to its
 * row, so indexes and row pointers last only until the next Reset. An accepted edit is stored in
 * the row first, then the views are told, and last Edited goes out for other listeners.
 */
#include "ui/settingsframe/GridModel.h"

#include <QFont>

namespace reelcast {

namespace {

// Walks depth first, each row before its children, so the result follows the order on screen.
// Headings are left out but still searched, and a parameter row's own children are included.
void Collect(const TGridRow* row, std::vector<TGridRow*>& out) {
    for (const auto& child : row->Children) {
        if (!child->IsCategory())
            out.push_back(child.get());
        Collect(child.get(), out);
    }
}

// Needs a row with a parent. The search is linear, and a result of -1 leads to an invalid index in
// IndexOf.
int PositionInParent(const TGridRow* row) {
    const auto& siblings = row->Parent->Children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == row)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

QString DisplayText(const TGridRow& row) {
    // A yes/no row without a value falls through to its plain text, so that unset does not read as
    // "No".
    if (row.Editor == TGridEditor::YesNo && row.Value.isValid())
        return row.Value.toDouble() != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
    return row.Text();
}

TGridModel::TGridModel(QObject* parent)
    : QAbstractItemModel(parent), root_(std::make_unique<TGridRow>()) {}

TGridModel::~TGridModel() = default;

void TGridModel::Reset(std::unique_ptr<TGridRow> root) {
    beginResetModel();
    // A null tree is replaced by an empty root, because rowCount and index use root_ without
    // checking it.
    root_ = root ? std::move(root) : std::make_unique<TGridRow>();
    endResetModel();
}

void TGridModel::SetStyles(const TListStyles& styles) {
    styles_ = styles;
    // An empty tree has no first cell to name in the signal.
    if (!root_->Children.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

TGridRow* TGridModel::RowAt(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TGridRow*>(index.internalPointer()) : nullptr;
}

QModelIndex TGridModel::IndexOf(const TGridRow* row, int column) const {
    // The root has no parent and no place on screen, so it gets the invalid index, which Qt takes
    // for the top level.
    if (!row || !row->Parent)
        return {};
    return createIndex(PositionInParent(row), column, const_cast<TGridRow*>(row));
}

TGridRow* TGridModel::FindRow(const QString& key) const {
    for (TGridRow* row : ParameterRows())
        if (row->Name == key)
            return row;
    return nullptr;
}

std::vector<TGridRow*> TGridModel::ParameterRows() const {
    std::vector<TGridRow*> rows;
    Collect(root_.get(), rows);
    return rows;
}

void TGridModel::RowChanged(const TGridRow* row) {
    if (row && row->Parent)
        emit dataChanged(IndexOf(row, CaptionColumn), IndexOf(row, ValueColumn));
}

int TGridModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only the first column has children; otherwise each row would offer its
    // children twice.
    if (parent.isValid() && parent.column() != CaptionColumn)
        return 0;
    const TGridRow* row = parent.isValid() ? RowAt(parent) : root_.get();
    return static_cast<int>(row->Children.size());
}

int TGridModel::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QModelIndex TGridModel::index(int row, int column, const QModelIndex& parent) const {
    const TGridRow* owner = parent.isValid() ? RowAt(parent) : root_.get();
    if (!owner || row < 0 || row >= static_cast<int>(owner->Children.size()) || column < 0 ||
        column >= ColumnCount)
        return {};
    return createIndex(row, column, owner->Children[row].get());
}

QModelIndex TGridModel::parent(const QModelIndex& child) const {
    const TGridRow* row = RowAt(child);
    // Rows directly under the hidden root are top level, so the root itself never reaches a view.
    if (!row || !row->Parent || row->Parent == root_.get())
        return {};
    return IndexOf(row->Parent);
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
    const TGridRow* row = RowAt(index);
    if (!row)
        return {};
    // Being a heading is tested first, so a heading keeps its style whether or not it is enabled.
    const TListStyle& style = row->IsCategory() ? styles_.InspectorCatalogStyle
                              : row->Enabled    ? styles_.InspectorContentStyle
                                                : styles_.InspectorDisabledStyle;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return index.column() == CaptionColumn ? row->Caption : DisplayText(*row);
        case Qt::EditRole:
            // The editor gets the raw value, not the "Yes" or "No" that DisplayText makes of it.
            return row->Value;
        case Qt::ToolTipRole:
            return index.column() == CaptionColumn ? row->Caption : QVariant();
        case Qt::FontRole:
            if (style.Bold) {
                QFont font;
                font.setBold(true);
                return font;
            }
            return {};
        case Qt::BackgroundRole:
            // An unset colour becomes an empty variant, which leaves the choice to the view's own
            // palette.
            return style.Background.isValid() ? QVariant(style.Background) : QVariant();
        case Qt::ForegroundRole:
            return style.Text.isValid() ? QVariant(style.Text) : QVariant();
        default:
            return {};
    }
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
    const TGridRow* row = RowAt(index);
    if (!row)
        return Qt::NoItemFlags;
    // Disabled rows can still be selected; they only lose the editable flag, and with it their
    // editor.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!row->IsCategory() && row->Enabled && index.column() == ValueColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TGridRow* row = RowAt(index);
    if (!row || row->IsCategory() || !row->Enabled || role != Qt::EditRole)
        return false;
    // QVariant finds an int 1 and a double 1.0 equal, so the type is compared too and a change of
    // type is still stored. A true repeat succeeds without signals, so nobody is told of an edit
    // that changed nothing.
    if (row->Value == value && row->Value.typeId() == value.typeId())
        return true;
    row->Value = value;
    RowChanged(row);
    emit Edited(row);
    return true;
}

}  // namespace reelcast

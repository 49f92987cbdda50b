#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <vector>

#include "ui/transfer/PSPFileList.h"

namespace reelcast {

// The rows of one of the transfer window's file lists, read from its records when the view asks.
// The computer's list has a fourth column with each video's format.
class TPSPFileListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum class TKind { Computer, PSP };
    enum Column { MovieColumn = 0, SizeColumn, DateColumn, FormatColumn };

    TPSPFileListModel(TKind kind, QIcon rowIcon, QObject* parent = nullptr);

    void SetRecords(std::vector<TPSPFileRecord> records);
    const std::vector<TPSPFileRecord>& Records() const { return records_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    TKind kind_;
    QIcon rowIcon_;
    std::vector<TPSPFileRecord> records_;
};

}  // namespace reelcast

#pragma once

#include <QSortFilterProxyModel>
#include <QString>

class QFileSystemModel;

namespace reelcast {

// The folder tree cut down to one place: the place's folder with everything inside it, and the
// folders above it on its way from the root; nothing beside them. An empty place shows all.
class TPlaceFilter : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    TPlaceFilter(QFileSystemModel* folders, QObject* parent);

    // A clean absolute path, or empty for the whole tree.
    void SetPlace(const QString& place);
    const QString& Place() const { return place_; }
    QString FilePath(const QModelIndex& index) const;
    QModelIndex IndexOf(const QString& path) const;

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    QFileSystemModel* folders_;
    QString place_;
};

}  // namespace reelcast

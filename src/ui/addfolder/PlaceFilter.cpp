/*
 * Narrows a folder model to one place by testing each row's path against it, and translates
 * between paths and the proxy's own indexes.
 */
#include "ui/addfolder/PlaceFilter.h"

#include <QFileSystemModel>

namespace reelcast {

namespace {

// Whether inner is outer or lies inside it.
bool Within(const QString& inner, const QString& outer) {
    if (inner == outer)
        return true;
    return inner.startsWith(outer.endsWith(u'/') ? outer : outer + u'/');
}

}  // namespace

TPlaceFilter::TPlaceFilter(QFileSystemModel* folders, QObject* parent)
    : QSortFilterProxyModel(parent), folders_(folders) {
    setSourceModel(folders);
}

void TPlaceFilter::SetPlace(const QString& place) {
    if (place == place_)
        return;
    place_ = place;
    // Makes the proxy test its rows again; without it the old place would stay visible.
    invalidateFilter();
}

QString TPlaceFilter::FilePath(const QModelIndex& index) const {
    return index.isValid() ? folders_->filePath(mapToSource(index)) : QString();
}

QModelIndex TPlaceFilter::IndexOf(const QString& path) const {
    return mapFromSource(folders_->index(path));
}

bool TPlaceFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (place_.isEmpty())
        return true;
    const QString path = folders_->filePath(folders_->index(sourceRow, 0, sourceParent));
    // The second test keeps the ancestors, without which the place could not be reached: for
    // "/media/usb", "/media" passes by it, "/media/usb/clips" by the first, and "/home" by
    // neither.
    return Within(path, place_) || Within(place_, path);
}

}  // namespace reelcast

#pragma once

#include <QImage>
#include <QTreeView>

namespace reelcast {

class TTaskListModel;

// The task list as the user sees it: several rows may be selected, nothing sorts or moves its
// columns, and an empty list shows the background picture instead of column headings. The
// check column widens and the tree lines show only while some task is split. Files dropped on
// it are offered to the owner.
class TTasksListView : public QTreeView {
    Q_OBJECT
  public:
    explicit TTasksListView(QWidget* parent = nullptr);

    void SetTaskModel(TTaskListModel* model);
    // The picture behind the empty list; a null image leaves it black.
    void SetBackground(const QImage& picture);
    const QImage& Background() const { return background_; }
    // Column widths, tree lines and expanded split rows, after the rows changed.
    void UpdateLook();

  signals:
    // Local files dropped from a file manager, in order.
    void FilesDropped(const QStringList& paths);

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Only lists of local files are taken; anything else is refused quietly.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    TTaskListModel* tasks_ = nullptr;
    QImage background_;
};

// The skin's picture for the empty list, or a null image when the skin has none.
QImage LoadTaskBackground();

}  // namespace reelcast

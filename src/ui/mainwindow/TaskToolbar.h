#pragma once

#include <QWidget>

class QMenu;
class QToolButton;

namespace reelcast {

class TMainActions;
struct TMainMenus;

// The row of buttons above the task list: Add Files with its drop-down, Remove with its
// drop-down, Move Up, Move Down, Edit and Convert Now!. Each button does what its action does
// and is enabled with it.
class TTaskToolbar : public QWidget {
    Q_OBJECT
  public:
    TTaskToolbar(QWidget* parent, const TMainActions& actions, const TMainMenus& menus);

  private:
    QToolButton* btnAddFiles;
    QToolButton* btnAddFileMenu;
    QToolButton* btnRemove;
    QToolButton* btnRemoveMenu;
    QToolButton* btnUp;
    QToolButton* btnDown;
    QToolButton* btnAdvanceEdit;
    QToolButton* StartButton;
};

}  // namespace reelcast

#pragma once

#include <QObject>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

namespace reelcast {

// The main window's commands: one action each, with its caption, shortcut and accessible name.
// Toolbar buttons and menu items are bound to them, so a command shows and is enabled alike
// wherever it appears. The three decoding-mode actions form one exclusive group.
class TMainActions : public QObject {
    Q_OBJECT
  public:
    // The actions belong to window, whose shortcuts they become.
    explicit TMainActions(QWidget* window);

    QAction* actAddFiles;
    QAction* actAddFolder;
    QAction* actRemove;
    QAction* actClearAll;
    QAction* actMoveUp;
    QAction* actMoveDown;
    QAction* actEdit;
    QAction* actConvertNow;
    QAction* actMergeFiles;
    QAction* actSelectAll;
    QAction* actEditMetadata;
    QAction* actPreview;
    QAction* actStopPreview;
    QAction* actDecodingModeSettings;
    QAction* actAutoSelectDecodingMode;
    QAction* actUseBuiltInDecodingMode;
    QAction* actUseDirectShowDecodingMode;
    QActionGroup* DecodingModeGroup;
};

// The menus of the main window, filled from its actions.
struct TMainMenus {
    QMenu* AddPopupMenu;
    QMenu* RemovePopupMenu;
    QMenu* TaskListPopupMenu;
    QMenu* mnuTaskDecodingMode;
    QAction* mnuTaskDirectShowDecoder;
    QAction* mnuTaskBuiltinDecoder;
    QAction* mnuSelectStreams;
};

TMainMenus MakeMainMenus(QWidget* window, const TMainActions& actions);

}  // namespace reelcast

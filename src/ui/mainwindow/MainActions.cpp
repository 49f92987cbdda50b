/*
 * Creates the main window's commands from one table, then fills three menus with those same action
 * objects. TMainActions has to be complete before MakeMainMenus runs, since that reads its members
 * and the decoding-mode group. The items for a listed task's decoder and streams are not in the
 * table: they are made along with the list's menu and returned in TMainMenus. No handler is
 * connected here; TMainForm and TDecoderChoice do that.
 */
#include "ui/mainwindow/MainActions.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QWidget>

namespace reelcast {

namespace {

// One command of the table below; Member tells which field of TMainActions receives the finished
// action.
struct TActionRow {
    QAction* TMainActions::*Member;
    const char* ObjectName;
    const char* Caption;  // empty: the button shows only its picture, the hint names it
    // Empty: the caption serves as the tooltip as well.
    const char* Hint;
    QKeySequence Shortcut;
};

}  // namespace

TMainActions::TMainActions(QWidget* window) : QObject(window) {
    // Each QAction field of TMainActions needs a row here. The fields have no initial value, and
    // the menus and the main window use them without a check, so a field left out would be a wild
    // pointer.
    const TActionRow rows[] = {
        {&TMainActions::actAddFiles, "actAddFiles", "Add Files...", "", QKeySequence("Ctrl+F")},
        {&TMainActions::actAddFolder, "actAddFolder", "Add Folder", "", QKeySequence("Alt+F")},
        {&TMainActions::actRemove, "actRemove", "Remove Selected", "",
         QKeySequence(Qt::Key_Delete)},
        {&TMainActions::actClearAll, "actClearAll", "Clear All", "", QKeySequence("Ctrl+Delete")},
        {&TMainActions::actMoveUp, "actMoveUp", "", "Move Up", QKeySequence("Ctrl+Up")},
        {&TMainActions::actMoveDown, "actMoveDown", "", "Move Down", QKeySequence("Ctrl+Down")},
        {&TMainActions::actEdit, "actEdit", "Edit", "", QKeySequence("Ctrl+E")},
        {&TMainActions::actConvertNow, "actConvertNow", "Convert Now!", "", QKeySequence("Ctrl+G")},
        {&TMainActions::actMergeFiles, "actMergeFiles", "Merge Files", "", QKeySequence("Ctrl+M")},
        {&TMainActions::actSelectAll, "actSelectAll", "Select All", "", QKeySequence("Ctrl+A")},
        {&TMainActions::actEditMetadata, "actEditMetadata", "Edit Metadata", "",
         QKeySequence("Ctrl+T")},
        {&TMainActions::actPreview, "actPreview", "Preview", "", QKeySequence(Qt::Key_F5)},
        {&TMainActions::actStopPreview, "actStopPreview", "Stop Preview", "",
         QKeySequence(Qt::Key_F6)},
        {&TMainActions::actDecodingModeSettings, "actDecodingModeSettings",
         "Decoding Mode Settings", "", QKeySequence("Ctrl+D")},
        {&TMainActions::actAutoSelectDecodingMode, "actAutoSelectDecodingMode",
         "Auto Select Decoding Mode", "", QKeySequence("Ctrl+1")},
        {&TMainActions::actUseBuiltInDecodingMode, "actUseBuiltInDecodingMode",
         "Use Built-In Decoding Mode", "", QKeySequence("Ctrl+2")},
        {&TMainActions::actUseDirectShowDecodingMode, "actUseDirectShowDecodingMode",
         "Use DirectShow Decoding Mode", "", QKeySequence("Ctrl+3")},
    };
    for (const TActionRow& row : rows) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(row.ObjectName));
        const QString caption = QString::fromLatin1(row.Caption);
        const QString hint = QString::fromLatin1(row.Hint);
        // Text and tooltip stand in for each other: "Move Up" exists only as a hint and becomes
        // the text too, while "Add Files..." exists only as a caption and becomes the tooltip too.
        action->setText(caption.isEmpty() ? hint : caption);
        action->setToolTip(hint.isEmpty() ? caption : hint);
        action->setShortcut(row.Shortcut);
        // The list and the panels are children of the window; their keys reach it.
        action->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only while its action is on some widget, so adding it to the window
        // makes the key work without a menu or button showing the command. The action is still
        // owned by this object, not by the window's list.
        window->addAction(action);
        // Writes through the member pointer: the row for actEdit sets this->actEdit.
        this->*row.Member = action;
    }
    DecodingModeGroup = new QActionGroup(this);
    DecodingModeGroup->setExclusive(true);
    // Must follow the table loop, which sets these three members. The order given here is also the
    // order in which the Add menu lists the modes, as it takes them from the group.
    for (QAction* mode :
         {actAutoSelectDecodingMode, actUseBuiltInDecodingMode, actUseDirectShowDecodingMode}) {
        mode->setCheckable(true);
        DecodingModeGroup->addAction(mode);
    }
}

// The menus are children of window and go with it. Actions taken from a are only listed in them,
// so one action can appear in several menus, and disabling it greys it in each.
TMainMenus MakeMainMenus(QWidget* window, const TMainActions& a) {
    TMainMenus m{};
    m.AddPopupMenu = new QMenu(window);
    m.AddPopupMenu->setObjectName(QStringLiteral("AddPopupMenu"));
    m.AddPopupMenu->addAction(a.actAddFiles);
    // Marks the item as the main one, usually by bold type; it does not trigger the action.
    m.AddPopupMenu->setDefaultAction(a.actAddFiles);
    m.AddPopupMenu->addAction(a.actAddFolder);
    m.AddPopupMenu->addSeparator();
    m.AddPopupMenu->addAction(a.actMergeFiles);
    m.AddPopupMenu->addSeparator();
    m.AddPopupMenu->addActions(a.DecodingModeGroup->actions());
    m.AddPopupMenu->addSeparator();
    m.AddPopupMenu->addAction(a.actDecodingModeSettings);

    m.RemovePopupMenu = new QMenu(window);
    m.RemovePopupMenu->setObjectName(QStringLiteral("RemovePopupMenu"));
    m.RemovePopupMenu->addAction(a.actRemove);
    m.RemovePopupMenu->addAction(a.actClearAll);

    QMenu* list = m.TaskListPopupMenu = new QMenu(window);
    list->setObjectName(QStringLiteral("TaskListPopupMenu"));
    list->addAction(a.actAddFiles);
    list->setDefaultAction(a.actAddFiles);
    list->addAction(a.actAddFolder);
    list->addSeparator();
    list->addAction(a.actConvertNow);
    list->addSeparator();
    list->addAction(a.actSelectAll);
    list->addAction(a.actClearAll);
    list->addAction(a.actRemove);
    list->addSeparator();
    list->addAction(a.actEdit);
    list->addSeparator();
    list->addAction(a.actPreview);
    list->addAction(a.actStopPreview);
    list->addSeparator();
    m.mnuTaskDecodingMode = list->addMenu(QStringLiteral("Decoding Mode..."));
    m.mnuTaskDecodingMode->setObjectName(QStringLiteral("mnuTaskDecodingMode"));
    // Groups are exclusive by default, so the two decoders act as radio items. Neither is checked
    // here: the marks depend on the current row, and TMainForm::TaskListPopupMenuPopup sets them
    // before the menu opens.
    auto* kinds = new QActionGroup(m.mnuTaskDecodingMode);
    m.mnuTaskDirectShowDecoder =
        m.mnuTaskDecodingMode->addAction(QStringLiteral("DirectShow Decoder"));
    m.mnuTaskDirectShowDecoder->setObjectName(QStringLiteral("mnuTaskDirectShowDecoder"));
    m.mnuTaskBuiltinDecoder = m.mnuTaskDecodingMode->addAction(QStringLiteral("Built-in Decoder"));
    m.mnuTaskBuiltinDecoder->setObjectName(QStringLiteral("mnuTaskBuiltinDecoder"));
    for (QAction* kind : {m.mnuTaskDirectShowDecoder, m.mnuTaskBuiltinDecoder}) {
        kind->setCheckable(true);
        kinds->addAction(kind);
    }
    // A doubled ampersand stands for a literal one, so the item reads "Video & Audio"; a single
    // one would mark a shortcut letter.
    m.mnuSelectStreams = list->addAction(QStringLiteral("Select Video && Audio Stream "));
    m.mnuSelectStreams->setObjectName(QStringLiteral("mnuSelectStreams"));
    list->addSeparator();
    list->addAction(a.actEditMetadata);
    return m;
}

}  // namespace reelcast

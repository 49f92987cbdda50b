/*
 * Lays out a fixed-height row of tool buttons that hold no logic of their own. An action button
 * passes its click to a QAction and copies the enabled state back, so whoever enables or disables
 * the action steers the button too. The two arrow buttons open menus made elsewhere. The actions
 * and menus must exist before the toolbar is built, because the constructor reads them.
 */
#include "ui/mainwindow/TaskToolbar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include "ui/mainwindow/MainActions.h"
#include "ui/resources/FixedPictures.h"
#include "ui/resources/ResourceForm.h"

namespace reelcast {

namespace {

constexpr int kButtonHeight = 36;

// The enumerator's value is the index into the image list, so their orders must agree; without
// resources the button gets an empty icon.
QIcon ToolbarIcon(TTasksListButtonImage image) {
    const TResourceForm* resources = ResourceForm();
    return resources ? resources->TasksListButtonImageList.Icon(static_cast<int>(image)) : QIcon();
}

// A button that triggers action and follows its enabled state; caption empty shows the picture
// alone, the action's hint naming it.
QToolButton* ActionButton(QWidget* parent, const char* name, QAction* action,
                          const QString& caption, TTasksListButtonImage image) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    // The texts and the picture are copied once here; later only the enabled state follows the
    // action.
    button->setToolTip(action->toolTip());
    button->setAccessibleName(caption.isEmpty() ? action->toolTip() : caption);
    button->setIcon(ToolbarIcon(image));
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    button->setFixedHeight(kButtonHeight);
    button->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly
                                                 : Qt::ToolButtonTextBesideIcon);
    // The changed signal tells of later changes alone, so the present state is set by hand first.
    button->setEnabled(action->isEnabled());
    QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
    // With the button as context, the connection ends when the button is deleted, and the lambda
    // cannot touch a dead one.
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

QToolButton* MenuButton(QWidget* parent, const char* name, QMenu* menu, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(Qt::DownArrow);
    // The arrow is the whole button; the menu's own mark would only repeat it.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    button->setAutoRaise(true);
    button->setFixedSize(16, kButtonHeight);
    // InstantPopup opens the menu on the press itself, so the button needs no click handler.
    button->setPopupMode(QToolButton::InstantPopup);
    // setMenu does not take ownership; whoever made the menu must keep it alive.
    button->setMenu(menu);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    return button;
}

}  // namespace

TTaskToolbar::TTaskToolbar(QWidget* parent, const TMainActions& a, const TMainMenus& menus)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TaskToolPanel"));
    // Room for the 36-pixel buttons and the 4-pixel margins above and below, 44 in all.
    setFixedHeight(45);
    using I = TTasksListButtonImage;
    btnAddFiles =
        ActionButton(this, "btnAddFiles", a.actAddFiles, QStringLiteral("Add Files"), I::Add);
    btnAddFileMenu = MenuButton(this, "btnAddFileMenu", menus.AddPopupMenu,
                                QStringLiteral("More ways to add files"));
    btnRemove = ActionButton(this, "btnRemove", a.actRemove, QStringLiteral("Remove"), I::Remove);
    btnRemoveMenu = MenuButton(this, "btnRemoveMenu", menus.RemovePopupMenu,
                               QStringLiteral("More ways to remove"));
    btnUp = ActionButton(this, "btnUp", a.actMoveUp, {}, I::MoveUp);
    btnDown = ActionButton(this, "btnDown", a.actMoveDown, {}, I::MoveDown);
    btnAdvanceEdit =
        ActionButton(this, "btnAdvanceEdit", a.actEdit, QStringLiteral("Edit"), I::Edit);
    StartButton = ActionButton(this, "StartButton", a.actConvertNow, QStringLiteral("Convert Now!"),
                               I::Start);
    // The remove drop-down goes with Remove.
    QObject::connect(a.actRemove, &QAction::changed, btnRemoveMenu, [this, action = a.actRemove] {
        btnRemoveMenu->setEnabled(action->isEnabled());
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(2);
    row->addWidget(btnAddFiles);
    row->addWidget(btnAddFileMenu);
    row->addSpacing(6);
    row->addWidget(btnRemove);
    row->addWidget(btnRemoveMenu);
    row->addSpacing(6);
    row->addWidget(btnUp);
    row->addWidget(btnDown);
    row->addSpacing(6);
    row->addWidget(btnAdvanceEdit);
    // The stretch takes the spare width, which keeps StartButton at the right end.
    row->addStretch(1);
    row->addWidget(StartButton);
}

}  // namespace reelcast

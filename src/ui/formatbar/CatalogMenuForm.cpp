/*
 * Runs a popup with two linked lists, where the current entry on the left decides which rows stand
 * on the right. Entries live in Items; changes to them set dirty_, and Sync later rebuilds both
 * list widgets from them, so sizes and selections are worked out after a Sync. Popup fills, sizes
 * and places the window, remembers the selection and starts watching the whole application's
 * events. Mouse, keyboard and outside events then lead either to Choose or to CloseMenu, and both
 * end in hideEvent and Finish, which undoes the watching, restores the selection if nothing was
 * chosen and calls OnClose. CurrentItem is the entry whose rows are shown, while the left list's
 * own current row may run ahead of it during a hover.
 */
#include "ui/formatbar/CatalogMenuForm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/base/BaseForm.h"
#include "ui/formatbar/CatalogItemDelegate.h"
#include "ui/resources/ImageList.h"

namespace reelcast {

namespace {

constexpr int kDesignWidth = 572;
constexpr int kLeftWidth = 185;
constexpr int kHeaderHeight = 25;
constexpr int kBottomSpace = 5;
constexpr int kBorder = 1;
constexpr int kArrowWidth = 18;
constexpr int kMaxRightWidth = 600;
constexpr int kHoverDelayMs = 500;

QLabel* MakeCaption(const QString& name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setProperty("skin", QStringLiteral("Heading"));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    // Plain text keeps a caption that contains markup characters from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QListWidget* MakeList(const QString& name, TCatalogItemDelegate* delegate) {
    auto* list = new QListWidget;
    list->setObjectName(name);
    list->setProperty("skin", QStringLiteral("CatalogList"));
    // A view does not take ownership of its delegate; the form is the delegate's parent and
    // deletes it.
    list->setItemDelegate(delegate);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // This lets the view measure one row and use the result for the rest, which holds because the
    // delegate gives all rows of a list the same height.
    list->setUniformItemSizes(true);
    // Without tracking, the entered signal comes only while a mouse button is down, and the hover
    // handling depends on it.
    list->setMouseTracking(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

// A small chevron pointing from the entries to their rows.
QPixmap ArrowPicture(const QColor& color, qreal ratio) {
    // Sizes and path points are in logical units: at a ratio of 2 the pixmap has 20 by 24 pixels
    // but is painted and laid out as 10 by 12. The ratio must be set before the painter is opened.
    const QSize size(10, 12);
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(2, 1.5);
    path.lineTo(7.5, 6);
    path.lineTo(2, 10.5);
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    return pixmap;
}

bool IsNavigationKey(int key) {
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            return false;
    }
}

// Alt is not among these, so pressing it alone reaches the end of HandleKey and closes the menu.
bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta;
}

}  // namespace

void TCatalogMenuItem::SetCaption(const QString& caption) {
    caption_ = caption;
    // Nothing is redrawn here; the lists pick the change up at the next Sync.
    menu_.Changed();
}

void TCatalogMenuItem::SetImageIndex(int index) {
    imageIndex_ = index;
    menu_.Changed();
}

TCatalogSubMenuItem& TCatalogMenuItem::AddSubItem() {
    // Each row is a separate heap object, so the returned reference stays valid while the vector
    // grows. It ends when the menu is cleared.
    auto item = std::make_unique<TCatalogSubMenuItem>();
    item->Owner = this;
    // Taken before the push, so the first row gets 0.
    item->Index = SubItemCount();
    subItems_.push_back(std::move(item));
    menu_.Changed();
    return *subItems_.back();
}

TCatalogMenuForm::TCatalogMenuForm(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      HeaderPanel(new QWidget),
      MenuItemsCaption(MakeCaption(QStringLiteral("MenuItemsCaption"))),
      ArrowImage(new QLabel),
      SubItemsCaption(MakeCaption(QStringLiteral("SubItemsCaption"))),
      leftDelegate_(new TCatalogItemDelegate(this)),
      rightDelegate_(new TCatalogItemDelegate(this)),
      Timer(new QTimer(this)) {
    setObjectName(QStringLiteral("CatalogMenuForm"));
    setProperty("skin", QStringLiteral("CatalogMenuForm"));
    // The program's window stays the active one while the menu is up, and WorkArea relies on that
    // to find the screen.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    ApplySkin(this, SkinOf(TSkinKind::Form));

    CatalogListBox = MakeList(QStringLiteral("CatalogListBox"), leftDelegate_);
    SubItemsListBox = MakeList(QStringLiteral("SubItemsListBox"), rightDelegate_);
    leftDelegate_->SetRowHeight(30);
    rightDelegate_->SetRowHeight(40);
    // The filter sees key presses before the lists do, so HandleKey can override their own key
    // handling.
    for (QListWidget* list : {CatalogListBox, SubItemsListBox})
        list->installEventFilter(this);

    HeaderPanel->setObjectName(QStringLiteral("HeaderPanel"));
    HeaderPanel->setProperty("skin", QStringLiteral("CatalogMenuHeader"));
    HeaderPanel->setAttribute(Qt::WA_StyledBackground);
    HeaderPanel->setFixedHeight(kHeaderHeight);
    ArrowImage->setObjectName(QStringLiteral("ArrowImage"));
    ArrowImage->setFixedWidth(kArrowWidth);
    ArrowImage->setAlignment(Qt::AlignCenter);
    ArrowImage->setPixmap(ArrowPicture(palette().color(QPalette::PlaceholderText), 2.0));
    // The panel, labels and lists were created without a parent; placing them in these layouts
    // gives them one, and with it an owner.
    auto* header = new QHBoxLayout(HeaderPanel);
    header->setContentsMargins(8, 0, 8, 0);
    header->setSpacing(0);
    header->addWidget(MenuItemsCaption);
    header->addWidget(ArrowImage);
    header->addSpacing(8);
    header->addWidget(SubItemsCaption, 1);

    auto* lists = new QHBoxLayout;
    lists->setContentsMargins(0, 0, 0, 0);
    lists->setSpacing(0);
    lists->addWidget(CatalogListBox);
    lists->addWidget(SubItemsListBox, 1);

    auto* layout = new QVBoxLayout(this);
    // These margins are counted again in MenuSize and must agree with it.
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder + kBottomSpace);
    layout->setSpacing(0);
    layout->addWidget(HeaderPanel);
    layout->addLayout(lists, 1);
    setAttribute(Qt::WA_StyledBackground);

    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(kHoverDelayMs);
    // One shot per start: entering another left row starts the wait afresh.
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &TCatalogMenuForm::HoverTimerFired);
    connect(CatalogListBox, &QListWidget::entered, this,
            [this](const QModelIndex& index) { LeftRowEntered(index.row()); });
    connect(SubItemsListBox, &QListWidget::entered, this,
            [this](const QModelIndex& index) { RightRowEntered(index.row()); });

    // Comes after the lists and captions exist, because it shows or hides them and updates the
    // headers.
    SetSingleList(false);
    resize(kDesignWidth, 343);
}

TCatalogMenuForm::~TCatalogMenuForm() {
    // A menu destroyed while open does not get to Finish, since a base class destructor cannot
    // reach this class's hideEvent.
    qApp->removeEventFilter(this);
}

void TCatalogMenuForm::Clear() {
    // A hover still waiting would refer to an entry that is about to go.
    Timer->stop();
    // Destroys the entries, so references from AddItem and AddSubItem are dead after this.
    Items.clear();
    CurrentItem = -1;
    {
        const QSignalBlocker left(CatalogListBox);
        const QSignalBlocker right(SubItemsListBox);
        CatalogListBox->clear();
        SubItemsListBox->clear();
    }
    // The widgets are already as empty as Items, so there is nothing left to rebuild.
    dirty_ = false;
    UpdateHeaders();
}

TCatalogMenuItem& TCatalogMenuForm::AddItem() {
    Items.push_back(std::make_unique<TCatalogMenuItem>(*this));
    Changed();
    return *Items.back();
}

void TCatalogMenuForm::SetSingleList(bool single) {
    SingleList = single;
    MenuItemsCaption->setVisible(!single);
    ArrowImage->setVisible(!single);
    CatalogListBox->setVisible(!single);
    UpdateHeaders();
}

void TCatalogMenuForm::SetLeftImages(const TImageList* images) {
    leftImages_ = images;
    // Passing null leaves the row height as it was.
    if (images)
        SetLeftRowHeight(images->Size().height() + 5);
    Changed();
}

void TCatalogMenuForm::SetRightImages(const TImageList* images) {
    rightImages_ = images;
    Changed();
}

void TCatalogMenuForm::SetLeftRowHeight(int height) {
    // The height asked for is raised if the text would not fit: with a font 16 high the least is
    // 26, so icons 24 high, asking for 29, get 29.
    const int text = QFontMetrics(CatalogListBox->font()).height() + 10;
    leftDelegate_->SetRowHeight(std::max(height, text));
    Changed();
}

void TCatalogMenuForm::SetItemsCaption(const QString& caption) {
    MenuItemsCaption->setText(caption);
    UpdateHeaders();
}

int TCatalogMenuForm::ItemIndex() const {
    return CatalogListBox->currentRow();
}

int TCatalogMenuForm::SubItemIndex() const {
    return SubItemsListBox->currentRow();
}

void TCatalogMenuForm::SelectItem(int index) {
    // Sync comes first, as the left list must hold its rows before one can be made current.
    // ShowItem then puts the right list on row 0, so a wanted row has to be selected with
    // SelectSubItem afterwards.
    Sync();
    if (index < 0 || index >= ItemCount())
        return;
    ShowItem(index);
}

void TCatalogMenuForm::SelectSubItem(int index) {
    Sync();
    // The index is checked against the rows of the entry now shown, not those of other entries.
    if (index < 0 || index >= SubItemsListBox->count())
        return;
    const QSignalBlocker blocker(SubItemsListBox);
    SubItemsListBox->setCurrentRow(index);
    SubItemsListBox->scrollToItem(SubItemsListBox->item(index));
}

// Rebuilds both lists if anything was marked as changed, keeping the current entry and row where
// they still exist. After Clear and three AddItem calls CurrentItem is -1, so entry 0 and its row
// 0 become current; with no entries it stays -1.
void TCatalogMenuForm::Sync() {
    if (!dirty_)
        return;
    dirty_ = false;
    // Must be read before the lists are refilled, because clearing them loses the current row.
    int keep = SubItemIndex();
    FillLeftList();
    if (CurrentItem < 0 || CurrentItem >= ItemCount()) {
        CurrentItem = Items.empty() ? -1 : 0;
        keep = 0;
    }
    {
        const QSignalBlocker blocker(CatalogListBox);
        // FillLeftList left the list without its former selection, so it is set again from
        // CurrentItem.
        CatalogListBox->setCurrentRow(CurrentItem);
    }
    FillRightList(CurrentItem, keep);
}

void TCatalogMenuForm::FillLeftList() {
    const QSignalBlocker blocker(CatalogListBox);
    CatalogListBox->clear();
    const QSize iconSize = leftImages_ ? leftImages_->Size() : QSize();
    CatalogListBox->setIconSize(iconSize);
    for (const auto& entry : Items) {
        // Passing the list to the constructor appends the row and makes the list its owner.
        auto* row = new QListWidgetItem(entry->Caption(), CatalogListBox);
        if (leftImages_)
            row->setIcon(leftImages_->Icon(entry->ImageIndex()));
        row->setToolTip(entry->Caption());
    }
}

// Shows the rows of one entry and selects selectRow, or row 0 when selectRow is out of range, for
// example a kept row 7 in an entry of 5. An item out of range leaves the list empty. The header is
// brought up to date in either case.
void TCatalogMenuForm::FillRightList(int item, int selectRow) {
    const QSignalBlocker blocker(SubItemsListBox);
    SubItemsListBox->clear();
    const QSize iconSize = rightImages_ ? rightImages_->Size() : QSize();
    SubItemsListBox->setIconSize(iconSize);
    const QFont font = SubItemsListBox->font();
    // The tallest need wins: icons 48 high ask for 56, which beats the least height of 40 unless
    // two lines of text need more.
    rightDelegate_->SetRowHeight(
        std::max({40, iconSize.height() + 8, TCatalogItemDelegate::TwoLineHeight(font)}));
    if (item >= 0 && item < ItemCount()) {
        const TCatalogMenuItem& entry = *Items[static_cast<size_t>(item)];
        for (int i = 0; i < entry.SubItemCount(); ++i) {
            const TCatalogSubMenuItem& sub = entry.SubItem(i);
            auto* row = new QListWidgetItem(sub.Title, SubItemsListBox);
            row->setData(kCaptionRole, sub.Caption);
            if (rightImages_)
                row->setIcon(rightImages_->Icon(sub.ImageIndex));
            row->setToolTip(sub.Caption.isEmpty() ? sub.Title : sub.Title + u'\n' + sub.Caption);
        }
        if (selectRow < 0 || selectRow >= entry.SubItemCount())
            selectRow = 0;
        if (entry.SubItemCount() > 0) {
            SubItemsListBox->setCurrentRow(selectRow);
            SubItemsListBox->scrollToItem(SubItemsListBox->item(selectRow));
        }
    }
    UpdateHeaders();
}

void TCatalogMenuForm::ShowItem(int index) {
    // A pending hover must not replace the entry now being shown.
    Timer->stop();
    CurrentItem = index;
    {
        const QSignalBlocker blocker(CatalogListBox);
        CatalogListBox->setCurrentRow(index);
    }
    FillRightList(index, 0);
}

void TCatalogMenuForm::UpdateHeaders() {
    // Single-list mode takes its header from the first entry, as the left caption is hidden.
    const int shown = SingleList ? 0 : CurrentItem;
    const QString caption = shown >= 0 && shown < ItemCount()
                                ? Items[static_cast<size_t>(shown)]->Caption()
                                : QString();
    SubItemsCaption->setText(caption);
    // The lists are named after what their headers say.
    CatalogListBox->setAccessibleName(
        MenuItemsCaption->text().isEmpty() ? QStringLiteral("Entries") : MenuItemsCaption->text());
    SubItemsListBox->setAccessibleName(caption.isEmpty() ? QStringLiteral("Choices") : caption);
}

int TCatalogMenuForm::LeftWidth() const {
    if (SingleList)
        return 0;
    const int icon = leftImages_ ? leftImages_->Size().width() : 0;
    int width = kLeftWidth;
    for (const auto& entry : Items)
        width = std::max(width, TCatalogItemDelegate::RowWidth(CatalogListBox->font(), icon,
                                                               entry->Caption(), {}));
    return width;
}

int TCatalogMenuForm::RightWidth() const {
    const QFont font = SubItemsListBox->font();
    const int icon = rightImages_ ? rightImages_->Size().width() : 0;
    // Wide enough for the longest row of every entry, so switching entries keeps the width.
    int width = kDesignWidth - kLeftWidth;
    for (const auto& entry : Items)
        for (int i = 0; i < entry->SubItemCount(); ++i) {
            const TCatalogSubMenuItem& sub = entry->SubItem(i);
            width =
                std::max(width, TCatalogItemDelegate::RowWidth(font, icon, sub.Title, sub.Caption));
        }
    // Room for the scroll bar is added whether or not it will show. With a widest row of 420 and a
    // bar of 16 the result is 436; a row of 700 is held to 600 and its texts are elided.
    width += SubItemsListBox->verticalScrollBar()->sizeHint().width();
    return std::min(width, kMaxRightWidth);
}

// Needs a Sync before it, since it reads row counts from the widgets. With 12 rows in the longest
// entry, 4 entries, MaxRows 8 and row heights of 40 and 30, the right side needs 320 and the left
// 120, so the window is 25 + 320 + 5 + 2 = 352 high plus the list's frame. An empty list still
// counts as one row.
QSize TCatalogMenuForm::MenuSize() const {
    const auto limit = [this](int rows) { return MaxRows > 0 ? std::min(rows, MaxRows) : rows; };
    int rightRows = SingleList ? SubItemsListBox->count() : 0;
    if (!SingleList)
        for (const auto& entry : Items)
            rightRows = std::max(rightRows, entry->SubItemCount());
    int height = std::max(limit(rightRows), 1) * rightDelegate_->RowHeight();
    // Two lists: as high as the entries need, and never too low for the rows of one entry.
    if (!SingleList)
        height = std::max(height,
                          std::max(limit(CatalogListBox->count()), 1) * leftDelegate_->RowHeight());
    return {LeftWidth() + RightWidth() + 2 * kBorder,
            kHeaderHeight + height + ListFrame() + kBottomSpace + 2 * kBorder};
}

int TCatalogMenuForm::ListFrame() const {
    // A style sheet can change the frame width, and it takes effect only once the widget is
    // polished, which may not have happened before the first showing.
    SubItemsListBox->ensurePolished();
    return 2 * SubItemsListBox->frameWidth();
}

void TCatalogMenuForm::ArrangeLists() {
    if (!SingleList) {
        const int left = LeftWidth();
        CatalogListBox->setFixedWidth(left);
        // The left header spans the left list, its arrow at the right end.
        MenuItemsCaption->setFixedWidth(left - 8 - kArrowWidth);
    }
    // This resizes the window at once, which is why PrepareSize can return size() straight after
    // it.
    setFixedSize(MenuSize());
}

// Tries the active window's screen first, then that of the parent's window if visible, then the
// one under the point, then the primary one. With no screen at all it returns the menu's own
// rectangle, which makes Popup leave the position alone.
QRect TCatalogMenuForm::WorkArea(const QPoint& at) const {
    QScreen* screen = nullptr;
    if (QWidget* active = QApplication::activeWindow(); active && active != this)
        screen = active->screen();
    if (!screen && parentWidget() && parentWidget()->window()->isVisible())
        screen = parentWidget()->window()->screen();
    if (!screen)
        screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(at, size());
}

QSize TCatalogMenuForm::PrepareSize() {
    Sync();
    ArrangeLists();
    return size();
}

void TCatalogMenuForm::Popup(const QPoint& at, std::optional<int> upwardBottom) {
    // Closing first lets the earlier opening finish, with its OnClose call, before its saved state
    // is overwritten.
    if (open_)
        CloseMenu();
    // Forces a refill, since fields written through AddSubItem's reference do not mark the menu as
    // changed.
    dirty_ = true;
    PrepareSize();

    const QRect area = WorkArea(at);
    QRect r(at, size());
    // For a point at y 900, a menu 300 high and a work area ending at 1039, the bottom would be
    // 1199, so the top moves to 600 and the menu ends just above the point.
    if (r.bottom() > area.bottom())
        r.moveTop(upwardBottom.value_or(at.y()) - r.height());
    if (r.right() > area.right())
        r.moveRight(area.right());
    // The left and top edges are checked last, so they stay visible when the menu is larger than
    // the work area.
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());

    Chosen = false;
    // Saved after PrepareSize, because the refill may have moved the selection; Finish returns to
    // these positions.
    SavedItem = ItemIndex();
    SavedSubItem = SubItemIndex();
    // A press on the opener during an earlier showing may have left this set.
    setAttribute(Qt::WA_NoMouseReplay, false);
    move(r.topLeft());
    open_ = true;
    // Connected for this opening and cut again in Finish, so repeated openings do not pile up
    // handlers. A click on an entry shows its rows without the hover delay.
    clickConnections_.push_back(
        connect(CatalogListBox, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { ShowItem(CatalogListBox->row(item)); }));
    clickConnections_.push_back(connect(SubItemsListBox, &QListWidget::clicked, this,
                                        [this](const QModelIndex& index) { Choose(index.row()); }));
    show();
    // Installed after show(), so what show() itself sets off in other windows does not pass
    // through ClosesMenu.
    qApp->installEventFilter(this);
    SubItemsListBox->setFocus(Qt::PopupFocusReason);
}

void TCatalogMenuForm::CloseMenu() {
    if (open_)
        hide();
}

void TCatalogMenuForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Closings by CloseMenu and by Qt, such as after a press outside, meet here; open_ makes sure
    // Finish runs once for each opening.
    if (open_)
        Finish();
}

void TCatalogMenuForm::Finish() {
    // Cleared first, so a CloseMenu call made from within OnClose does nothing.
    open_ = false;
    Timer->stop();
    qApp->removeEventFilter(this);
    for (const QMetaObject::Connection& c : clickConnections_)
        disconnect(c);
    clickConnections_.clear();
    if (!Chosen) {
        // ShowItem refills the right list and selects row 0, so the saved row has to be set after
        // it. If the menu opened on entry 1, row 3, and hovering moved to entry 2, this shows
        // entry 1 again and then selects row 3.
        if (SavedItem >= 0 && SavedItem < ItemCount())
            ShowItem(SavedItem);
        SelectSubItem(SavedSubItem);
    }
    // Called last, when the selection that the owner will read is final.
    if (OnClose)
        OnClose(*this);
}

void TCatalogMenuForm::Choose(int row) {
    if (!open_ || row < 0 || row >= SubItemsListBox->count())
        return;
    {
        const QSignalBlocker blocker(SubItemsListBox);
        SubItemsListBox->setCurrentRow(row);
    }
    // Must be set before CloseMenu, because Finish would otherwise put the old selection back.
    Chosen = true;
    CloseMenu();
}

void TCatalogMenuForm::LeftRowEntered(int row) {
    if (!open_ || row < 0)
        return;
    {
        const QSignalBlocker blocker(CatalogListBox);
        // The entry is highlighted at once, but its rows wait for the timer. Crossing entries 2, 3
        // and 4 quickly restarts the wait each time, so only the rows of 4 appear.
        CatalogListBox->setCurrentRow(row);
    }
    if (row != CurrentItem)
        Timer->start();
    else
        Timer->stop();
}

void TCatalogMenuForm::RightRowEntered(int row) {
    if (!open_)
        return;
    // Reaching the right list ends a pending switch, so entries brushed on the way there do not
    // replace its rows. The left highlight goes back to the entry that the rows belong to.
    Timer->stop();
    {
        const QSignalBlocker blocker(CatalogListBox);
        CatalogListBox->setCurrentRow(CurrentItem);
    }
    if (row >= 0) {
        const QSignalBlocker blocker(SubItemsListBox);
        SubItemsListBox->setCurrentRow(row);
    }
}

void TCatalogMenuForm::HoverTimerFired() {
    // The left list's current row is the entry last hovered; it differs from CurrentItem while its
    // rows are still to be shown.
    const int row = ItemIndex();
    if (row >= 0 && row != CurrentItem)
        ShowItem(row);
    Timer->stop();
}

// Returns true when the key is used up. While the menu is open a key for a list passes the
// application's filter and then the list's own, so a key answered with false comes here twice, and
// those paths must not change anything.
bool TCatalogMenuForm::HandleKey(QKeyEvent* event, QWidget* list) {
    const int key = event->key();
    if (IsModifierKey(key))
        return false;
    const bool alt = event->modifiers().testFlag(Qt::AltModifier);
    if (!alt && IsNavigationKey(key)) {
        if (list == CatalogListBox) {
            // Moving through the entries shows their rows at once.
            const int count = CatalogListBox->count();
            int row = ItemIndex();
            if (key == Qt::Key_Up)
                row = std::max(row - 1, 0);
            else if (key == Qt::Key_Down)
                row = std::min(row + 1, count - 1);
            else if (key == Qt::Key_Home || key == Qt::Key_PageUp)
                row = 0;
            else
                row = count - 1;
            if (row >= 0)
                ShowItem(row);
            return true;
        }
        return false;  // the list moves its selection
    }
    if (!alt && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        // Return, Enter and Space on an entry only move on to its rows; choosing takes a second
        // press there.
        if (list == CatalogListBox)
            SubItemsListBox->setFocus();
        else
            Choose(SubItemIndex());
        return true;
    }
    // With two lists each of these keys means the other one. In single-list mode they fall through
    // and close the menu.
    if (!alt && !SingleList &&
        (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Tab ||
         key == Qt::Key_Backtab)) {
        (list == CatalogListBox ? static_cast<QWidget*>(SubItemsListBox) : CatalogListBox)
            ->setFocus();
        return true;
    }
    // Any other key belongs to the program behind the menu.
    CloseMenu();
    return true;
}

void TCatalogMenuForm::keyPressEvent(QKeyEvent* event) {
    // Keys that reach the form itself are treated as if the right list had them.
    if (!HandleKey(event, SubItemsListBox))
        QWidget::keyPressEvent(event);
}

void TCatalogMenuForm::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    // An open popup also receives mouse moves outside its own area, which is how these positions
    // become known.
    if (open_ && !rect().contains(event->position().toPoint()) && onHoverOutside_)
        onHoverOutside_(event->globalPosition().toPoint());
}

void TCatalogMenuForm::mousePressEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    // Qt can replay the press that closes a popup to the widget under it. On the opener that could
    // open the menu again at once, so the replay is turned off for such a press.
    if (opener_ && opener_->isVisible() && opener_->rect().contains(opener_->mapFromGlobal(global)))
        setAttribute(Qt::WA_NoMouseReplay);
    QWidget::mousePressEvent(event);  // a press outside closes the popup
}

bool TCatalogMenuForm::ClosesMenu(QObject* watched, QEvent* event) const {
    if (event->type() == QEvent::ApplicationStateChange)
        return QGuiApplication::applicationState() != Qt::ApplicationActive;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Events of the menu itself and of widgets inside it do not close it, nor do those of objects
    // that are not widgets.
    if (!widget || widget == this || isAncestorOf(widget))
        return false;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::Wheel:
            return true;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::WindowDeactivate:
            // Windows only; tooltips come and go over the menu itself.
            return widget->isWindow() && widget->windowType() != Qt::ToolTip &&
                   widget->isVisible() == (event->type() != QEvent::Hide);
        default:
            return false;
    }
}

bool TCatalogMenuForm::eventFilter(QObject* watched, QEvent* event) {
    if (!open_)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress &&
        (watched == CatalogListBox || watched == SubItemsListBox))
        return HandleKey(static_cast<QKeyEvent*>(event), static_cast<QWidget*>(watched));
    if (ClosesMenu(watched, event))
        CloseMenu();
    // The event that closed the menu is not consumed and goes on to its own target.
    return QWidget::eventFilter(watched, event);
}

}  // namespace reelcast

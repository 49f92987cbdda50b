#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QTimer;

namespace reelcast {

class TCatalogItemDelegate;
class TCatalogMenuForm;
class TCatalogMenuItem;
class TImageList;

// A row of the right list.
struct TCatalogSubMenuItem {
    TCatalogMenuItem* Owner = nullptr;
    int Index = 0;        // position in its entry
    int ImageIndex = -1;  // in the right images; -1 for none
    QString Title;        // first line, bold
    QString Caption;      // second line
};

// An entry of the left list with the rows it shows on the right. The owner fills a row's fields
// right after AddSubItem, before its next call on the menu.
class TCatalogMenuItem {
  public:
    explicit TCatalogMenuItem(TCatalogMenuForm& menu) : menu_(menu) {}

    void SetCaption(const QString& caption);
    void SetImageIndex(int index);
    const QString& Caption() const { return caption_; }
    int ImageIndex() const { return imageIndex_; }

    TCatalogSubMenuItem& AddSubItem();
    int SubItemCount() const { return static_cast<int>(subItems_.size()); }
    const TCatalogSubMenuItem& SubItem(int index) const { return *subItems_.at(index); }

  private:
    TCatalogMenuForm& menu_;
    QString caption_;
    int imageIndex_ = -1;
    std::vector<std::unique_ptr<TCatalogSubMenuItem>> subItems_;
};

// A drop-down of entries (left) and their rows (right), each row an icon, a bold title and a
// caption. Choosing a row closes it; anything else that happens in the program closes it without
// a choice and puts the selection back as it was when it opened. The owner hears of every
// closing once, through OnClose, and then reads Chosen and the two selected positions. It holds
// only what it shows.
class TCatalogMenuForm : public QWidget {
    Q_OBJECT
  public:
    using CloseHandler = std::function<void(TCatalogMenuForm& menu)>;
    // Gets the screen position of a mouse move outside the open menu.
    using HoverHandler = std::function<void(const QPoint& globalPos)>;

    // The menu's screen is the one holding parent's window.
    explicit TCatalogMenuForm(QWidget* parent);
    ~TCatalogMenuForm() override;

    void Clear();
    TCatalogMenuItem& AddItem();
    int ItemCount() const { return static_cast<int>(Items.size()); }
    const TCatalogMenuItem& Item(int index) const { return *Items.at(index); }

    // Single-list mode shows only the right list, under its own header.
    void SetSingleList(bool single);
    bool IsSingleList() const { return SingleList; }
    // The most rows the window is sized for; 0 for no limit.
    void SetMaxRows(int rows) { MaxRows = rows; }
    // Not owned; they must outlive the menu. Row heights follow the icon heights.
    void SetLeftImages(const TImageList* images);
    void SetRightImages(const TImageList* images);
    void SetLeftRowHeight(int height);
    // The left header's text.
    void SetItemsCaption(const QString& caption);

    // Valid positions only; others change nothing.
    void SelectItem(int index);
    void SelectSubItem(int index);

    // The size the menu opens with, for owners that place it by another corner.
    QSize PrepareSize();
    // Opens with its top-left corner at the screen point; when there is no room below, it opens
    // upwards with its bottom at upwardBottom (by default the same point).
    void Popup(const QPoint& at, std::optional<int> upwardBottom = std::nullopt);
    bool IsOpen() const { return open_; }
    // Closes without a choice.
    void CloseMenu();
    // A press on this widget while the menu is open only closes the menu.
    void SetOpener(QWidget* opener) { opener_ = opener; }

    void SetCloseHandler(CloseHandler handler) { OnClose = std::move(handler); }
    void SetHoverHandler(HoverHandler handler) { onHoverOutside_ = std::move(handler); }

    // After closing: whether a row was chosen, and the selected positions (-1 for none).
    bool IsChosen() const { return Chosen; }
    int ItemIndex() const;
    int SubItemIndex() const;
    // The entry whose rows the right list shows.
    int CurrentItemIndex() const { return CurrentItem; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    friend class TCatalogMenuItem;
    void Changed() { dirty_ = true; }
    void Sync();
    void FillLeftList();
    void FillRightList(int item, int selectRow);
    void ShowItem(int index);
    void UpdateHeaders();
    void ArrangeLists();
    int LeftWidth() const;
    int RightWidth() const;
    QSize MenuSize() const;
    int ListFrame() const;
    QRect WorkArea(const QPoint& at) const;
    void Finish();
    [[nodiscard]] bool HandleKey(QKeyEvent* event, QWidget* list);
    [[nodiscard]] bool ClosesMenu(QObject* watched, QEvent* event) const;
    void LeftRowEntered(int row);
    void RightRowEntered(int row);
    void HoverTimerFired();
    void Choose(int row);

    std::vector<std::unique_ptr<TCatalogMenuItem>> Items;
    int CurrentItem = -1;
    bool Chosen = false;
    int MaxRows = 0;
    bool SingleList = false;
    int SavedItem = -1;
    int SavedSubItem = -1;
    CloseHandler OnClose;
    HoverHandler onHoverOutside_;

    QWidget* HeaderPanel;
    QLabel* MenuItemsCaption;
    QLabel* ArrowImage;
    QLabel* SubItemsCaption;
    QListWidget* CatalogListBox;
    QListWidget* SubItemsListBox;
    TCatalogItemDelegate* leftDelegate_;
    TCatalogItemDelegate* rightDelegate_;
    QTimer* Timer;

    const TImageList* leftImages_ = nullptr;
    const TImageList* rightImages_ = nullptr;
    QPointer<QWidget> opener_;
    bool dirty_ = false;
    bool open_ = false;
    std::vector<QMetaObject::Connection> clickConnections_;
};

}  // namespace reelcast

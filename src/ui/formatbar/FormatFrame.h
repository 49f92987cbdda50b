#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "profiles/ProfileDeploy.h"

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace reelcast {

class TCatalogMenuForm;
class THelpMenu;

// The strip across the top of the main window where the user picks the output profile: a button
// per catalogue category above, a button per format of the chosen category below (with "More
// Formats..." when they do not all fit), a drop-down of profiles for formats that have several,
// and the Help menu. Whenever the user settles on a profile it hands the profile file's path to
// the main window. It remembers its selections in the settings file and runs the automatic
// update schedule, except in a package installation, whose package manager brings the updates.
class TFormatFrame : public QWidget {
    Q_OBJECT
  public:
    // sender: the format button for a direct click, the drop-down when chosen in one, and for
    // the first selection the selected format's drop-down (null when it has none).
    using ProfileChosenHandler = std::function<void(QObject* sender, const QString& profilePath)>;

    // The catalogue must outlive the frame.
    explicit TFormatFrame(QWidget* parent = nullptr,
                          const TProfileDeploy& deploy = GetProfileDeploy());
    // Writes the remembered selections, once Setup has run.
    ~TFormatFrame() override;

    void SetProfileChosenHandler(ProfileChosenHandler handler);
    // Builds the buttons and restores the remembered selection (telling the handler), then
    // starts the update schedule. Once, when the main window first shows; later calls do nothing.
    void Setup();
    // Builds the buttons again from the catalogue, which has changed (the user's own profiles),
    // keeping the chosen entry where it is still there; tells nobody. Only after Setup.
    void Rebuild();
    // Selects the entry of the profile file path, or else the first shipped entry whose profile
    // file has the file name of path, without telling the handler. False, leaving the
    // selection, when the catalogue has none or before Setup.
    [[nodiscard]] bool SelectByProfileFile(const QString& path);

    int CurCatalogIndex() const { return curCatalogIndex_; }
    int CurFormatIndex() const { return curFormatIndex_; }
    int CurProfileIndex() const { return curProfileIndex_; }
    bool IsReady() const { return ready_; }
    // The drop-down opened last from this bar, or null.
    TCatalogMenuForm* OpenMenu() const { return openMenu_; }
    THelpMenu* HelpMenu() const { return HelpPopupMenu; }

    // Full path of an entry's profile file; empty for a position outside the catalogue or a name
    // that would lead outside its profile folder.
    QString ProfileFilePath(int category, int format, int profile) const;

    // The date the update schedule counts from (today by default).
    void SetClock(std::function<QDate()> today) { today_ = std::move(today); }
    // The schedule's step, ten seconds after Setup; nothing in a package installation.
    void AutoUpdateTimerTimer();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    struct TFormatButtonData {
        int FormatIndex = 0;
        QToolButton* Button = nullptr;
        TCatalogMenuForm* Menu = nullptr;  // only for formats with several profiles
    };
    struct TCatalogButtonData {
        int CategoryIndex = 0;
        QPushButton* Button = nullptr;
        std::vector<TFormatButtonData> Formats;
    };

    void BuildCategoryButtons();
    void BuildFormatButtons(TCatalogButtonData& category);
    TCatalogMenuForm* MakeMenu();
    void ArrangeCatalogRow();
    void LayOutFormatRow();
    void RestoreState();
    void SaveState() const;

    const TFormatButtonData* FormatButton(int category, int format) const;
    [[nodiscard]] bool ValidCategory(int category) const;
    [[nodiscard]] bool ValidFormat(int category, int format) const;
    int ProfileCount(int category, int format) const;

    void CategoryButtonClick(int category);
    void SelectCategory(int category);
    void Highlight(QToolButton* button);
    void SelectEntry(int category, int format, int profile, bool notify);
    void Notify(QObject* sender);
    void FormatButtonClick(int category, int format);
    void OpenFormatMenu(const TFormatButtonData& data);
    void FormatMenuClosed(int category, int format, TCatalogMenuForm& menu);
    void MoreClick();
    void MoreMenuClosed(TCatalogMenuForm& menu);
    void HoverAt(const QPoint& globalPos);
    void FormatButtonHovered(QWidget* button);
    void CheckForUpdatesClick();

    const TProfileDeploy& deploy_;
    ProfileChosenHandler onProfileChosen_;
    std::function<QDate()> today_;

    QWidget* CatalogPanel;
    QLabel* lblConvertTo;
    QPushButton* btnHelp;
    THelpMenu* HelpPopupMenu;
    QWidget* FormatButtonPanel;
    QToolButton* btnMore;
    TCatalogMenuForm* moreMenu_ = nullptr;
    bool moreTwoLists_ = false;
    std::vector<int> moreRows_;  // in single-list mode: the format of each row
    QTimer* AutoUpdateTimer;

    std::vector<TCatalogButtonData> CategoryButtons;
    QPointer<QToolButton> SelectedFormatButton;
    QPointer<TCatalogMenuForm> openMenu_;

    int curCatalogIndex_ = -1;
    int curFormatIndex_ = -1;
    int curProfileIndex_ = -1;
    // The category the selected format belongs to; the one shown may differ.
    int selectedCatalogIndex_ = -1;
    bool ready_ = false;
    bool setUp_ = false;
    bool packaged_ = false;  // a package installation: no update schedule
    bool named_ = false;
};

}  // namespace reelcast

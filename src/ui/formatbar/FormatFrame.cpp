/*
 * Builds the bar from which an output profile is picked: category buttons above a row of format
 * buttons, filled from the catalogue in deploy_. A click on a format without a drop-down selects
 * it at once; a format with several profiles opens its drop-down, whose close handler makes the
 * selection. Both ways end in Notify, which hands the profile's path to the owner's handler. The
 * category on show and the selected entry are kept apart, so looking through categories changes no
 * selection. Setup must run before clicks count; it restores the remembered positions, and the
 * destructor writes them back.
 */
#include "ui/formatbar/FormatFrame.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

#include "core/IniFile.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "ui/base/BaseForm.h"
#include "ui/base/ControlNames.h"
#include "ui/formatbar/AutoUpdateSchedule.h"
#include "ui/formatbar/CatalogMenuForm.h"
#include "ui/formatbar/FormatRowLayout.h"
#include "ui/formatbar/HelpMenu.h"
#include "ui/resources/FixedPictures.h"
#include "ui/resources/ResourceForm.h"
#include "update/UpdateCheck.h"

namespace reelcast {

namespace {

constexpr int kCatalogRowHeight = 33;
constexpr int kButtonHeight = 31;
constexpr int kLeftMargin = 8;
constexpr int kConvertToWidth = 104;
constexpr int kHelpWidth = 100;
constexpr int kFormatRowMinHeight = 59;
constexpr int kFrameMaxHeight = 108;
// 31 - 9 leaves 22 pixels, so that the icon does not fill the button's whole height.
constexpr int kCategoryIconMax = kButtonHeight - 9;
constexpr int kDefaultFormatButtonWidth = 80;
constexpr int kMoreMinWidth = 28;
constexpr int kDropDownRows = 10;
constexpr int kAutoUpdateDelayMs = 10000;

const QString kFormatSection = QStringLiteral("FormatIndex");
const QString kSettingsSection = QStringLiteral("Settings");
const QString kLastCatalogKey = QStringLiteral("LastCatalogIndex");
const QString kLastFormatKey = QStringLiteral("LastFormatIndex");
const QString kLastProfileKey = QStringLiteral("LastProfileIndex");
const QString kAutoUpdateKey = QStringLiteral("nAutoUpdate");

// The key holds positions, not names: category 1, format 2 gives 1_2. A stored number therefore
// belongs to whatever format stands at that place in the catalogue now.
QString FormatKey(int category, int format) {
    return QStringLiteral("%1_%2").arg(category).arg(format);
}

// "MP4 Video (H.264 + AAC)(*.mp4)".
QString ProfileTitle(const TProfileInfo& profile) {
    return profile.ProfileName + QStringLiteral("(*.") + profile.Ext + u')';
}

// Qt does not restyle a widget when a dynamic property changes, so the style has to drop the
// widget and take it up again before the new skin shows. The early return saves that work when
// nothing changes.
void SetSkin(QWidget* widget, const QString& element) {
    if (widget->property("skin").toString() == element)
        return;
    widget->setProperty("skin", element);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

QIcon IconOf(const TImageList* list, int index) {
    return list ? list->Icon(index) : QIcon();
}

// The hint of a format with one profile: its icon, its title in bold and its description.
QString ProfileHint(const TProfileInfo& profile) {
    QString picture;
    // Without loaded resources, or with an icon they do not know, the picture stays empty and the
    // hint is text alone.
    if (const TResourceForm* resources = ResourceForm();
        resources && resources->ProfileIconIndex(profile.IconFileName) >= 0) {
        const QSize size = resources->ProfilesPngImageList.Size();
        const QString url = QUrl::fromLocalFile(resources->SkinFolder() + QStringLiteral("Icons/") +
                                                profile.IconFileName)
                                .toString();
        picture = QStringLiteral(
                      "<td style=\"padding-right: 8px;\"><img src=\"%1\" width=\"%2\" "
                      "height=\"%3\"></td>")
                      .arg(url.toHtmlEscaped())
                      .arg(size.width())
                      .arg(size.height());
    }
    // The three texts go in with one arg call, so a percent sign with a digit in a profile's text
    // is not taken for a placeholder. Title and description are escaped because the hint is rich
    // text.
    return QStringLiteral("<table><tr>%1<td><b>%2</b><br>%3</td></tr></table>")
        .arg(picture, ProfileTitle(profile).toHtmlEscaped(), profile.Desc.toHtmlEscaped());
}

// A remembered position: negative ones count as the first.
int Remembered(const IniFile& ini, const QString& key) {
    // The upper end is not checked here, as it depends on the catalogue: RestoreState compares
    // with ProfileCount, and SelectEntry falls back to 0.
    return std::max(ini.ReadInteger(kFormatSection, key, 0), 0);
}

}  // namespace

// Makes just the fixed parts; category and format buttons wait for Setup. today_ is held as a
// function, so the date is read when the update timer fires and not when the frame is built.
TFormatFrame::TFormatFrame(QWidget* parent, const TProfileDeploy& deploy)
    : QWidget(parent),
      deploy_(deploy),
      today_([] { return QDate::currentDate(); }),
      CatalogPanel(new QWidget(this)),
      lblConvertTo(new QLabel(QStringLiteral("Convert To:"), CatalogPanel)),
      btnHelp(new QPushButton(QStringLiteral("Help"), CatalogPanel)),
      HelpPopupMenu(new THelpMenu(this)),
      FormatButtonPanel(new QWidget(this)),
      btnMore(new QToolButton(FormatButtonPanel)),
      AutoUpdateTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("FormatFrame"));
    ApplySkin(this, SkinOf(TSkinKind::Form));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    CatalogPanel->setObjectName(QStringLiteral("CatalogPanel"));
    CatalogPanel->setProperty("skin", QStringLiteral("StylePanel"));
    CatalogPanel->setAttribute(Qt::WA_StyledBackground);
    lblConvertTo->setObjectName(QStringLiteral("lblConvertTo"));
    lblConvertTo->setProperty("skin", QStringLiteral("Heading"));

    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    connect(btnHelp, &QPushButton::clicked, this,
            [this] { HelpPopupMenu->popup(btnHelp->mapToGlobal(QPoint(0, btnHelp->height()))); });
    btnHelp->setProperty("skin", QStringLiteral("MenuButton"));
    if (const TResourceForm* resources = ResourceForm())
        btnHelp->setIcon(resources->ImageList16x16.Icon(static_cast<int>(TSmallImage::Help)));
    // F1 opens the help wherever the focus is in the window.
    addAction(HelpPopupMenu->mnuHelpTopics);
    connect(HelpPopupMenu, &THelpMenu::CheckForUpdatesClicked, this,
            &TFormatFrame::CheckForUpdatesClick);

    FormatButtonPanel->setObjectName(QStringLiteral("FormatButtonPanel"));
    FormatButtonPanel->setProperty("skin", QStringLiteral("StylePanel2"));
    FormatButtonPanel->setAttribute(Qt::WA_StyledBackground);
    btnMore->setObjectName(QStringLiteral("btnMore"));
    btnMore->setToolTip(QStringLiteral("More Formats..."));
    btnMore->setText(QStringLiteral("\u00bb"));
    btnMore->setAccessibleName(QStringLiteral("More Formats..."));
    btnMore->setFocusPolicy(Qt::NoFocus);
    btnMore->hide();
    // The filter reports the mouse entering the button, which lets an open drop-down change over
    // to this one.
    btnMore->installEventFilter(this);
    connect(btnMore, &QToolButton::clicked, this, &TFormatFrame::MoreClick);

    AutoUpdateTimer->setObjectName(QStringLiteral("AutoUpdateTimer"));
    AutoUpdateTimer->setSingleShot(true);
    AutoUpdateTimer->setInterval(kAutoUpdateDelayMs);
    connect(AutoUpdateTimer, &QTimer::timeout, this, &TFormatFrame::AutoUpdateTimerTimer);

    // The format row is as high as an icon over a caption needs, within the frame's limit.
    const int iconHeight = ResourceForm() ? ResourceForm()->FormatIconImageList.Size().height() : 0;
    // With a font 16 high, an icon of 32 gives 32 + 16 + 14 = 62, which lies within 59 to 75. An
    // icon of 48 would give 78 and is held to 75; with no resources the sum is 30 and the minimum
    // of 59 applies.
    const int rowHeight = std::clamp(iconHeight + fontMetrics().height() + 14, kFormatRowMinHeight,
                                     kFrameMaxHeight - kCatalogRowHeight);
    setFixedHeight(kCatalogRowHeight + rowHeight);
    resize(443, height());
}

TFormatFrame::~TFormatFrame() {
    AutoUpdateTimer->stop();
    // The menus are children, destroyed by the base class after this frame's own members are gone.
    // A close call that late would reach dead members, so the handlers come off first. The menus
    // themselves must still exist for SaveState, which reads their positions.
    for (TCatalogMenuForm* menu : findChildren<TCatalogMenuForm*>())
        menu->SetCloseHandler({});
    SaveState();
}

void TFormatFrame::SetProfileChosenHandler(ProfileChosenHandler handler) {
    onProfileChosen_ = std::move(handler);
}

// Measured against the buttons built, not against deploy_, so before Setup no category is valid
// and the methods that ask here do nothing.
bool TFormatFrame::ValidCategory(int category) const {
    return category >= 0 && category < static_cast<int>(CategoryButtons.size());
}

bool TFormatFrame::ValidFormat(int category, int format) const {
    return ValidCategory(category) && format >= 0 &&
           format < static_cast<int>(CategoryButtons[static_cast<size_t>(category)].Formats.size());
}

// The indices are checked against the buttons but used on deploy_. That relies on the build
// methods making one button for each category and format, in the catalogue's order.
int TFormatFrame::ProfileCount(int category, int format) const {
    if (!ValidFormat(category, format))
        return 0;
    return static_cast<int>(deploy_.Categories[static_cast<size_t>(category)]
                                .Formats[static_cast<size_t>(format)]
                                .Profiles.size());
}

// The pointer leads into CategoryButtons and must not be kept: Rebuild clears that vector.
const TFormatFrame::TFormatButtonData* TFormatFrame::FormatButton(int category, int format) const {
    if (!ValidFormat(category, format))
        return nullptr;
    return &CategoryButtons[static_cast<size_t>(category)].Formats[static_cast<size_t>(format)];
}

// Checks each level against deploy_ itself, so it needs no buttons. A selection of -1 gives an
// empty path, which Notify takes as nothing to report.
QString TFormatFrame::ProfileFilePath(int category, int format, int profile) const {
    if (category < 0 || category >= static_cast<int>(deploy_.Categories.size()))
        return {};
    const TCategoryInfo& c = deploy_.Categories[static_cast<size_t>(category)];
    if (format < 0 || format >= static_cast<int>(c.Formats.size()))
        return {};
    const TFormatInfo& f = c.Formats[static_cast<size_t>(format)];
    if (profile < 0 || profile >= static_cast<int>(f.Profiles.size()))
        return {};
    return CatalogueProfilePath(f.Profiles[static_cast<size_t>(profile)]);
}

// An open menu reports mouse moves outside itself; HoverAt turns them into the format button at
// that place.
TCatalogMenuForm* TFormatFrame::MakeMenu() {
    auto* menu = new TCatalogMenuForm(this);
    menu->SetHoverHandler([this](const QPoint& globalPos) { HoverAt(globalPos); });
    return menu;
}

// The order matters. RestoreState selects among the buttons and reads packaged_, so both come
// before it. It also reports the restored entry through Notify, so a handler set after Setup
// misses that first call. ready_ comes last: until then clicks are ignored and SaveState writes
// nothing.
void TFormatFrame::Setup() {
    if (setUp_)
        return;
    setUp_ = true;
    BuildCategoryButtons();
    SelectCategory(0);

    moreMenu_ = MakeMenu();
    moreMenu_->setObjectName(QStringLiteral("MoreFormatsMenu"));
    moreMenu_->SetOpener(btnMore);
    if (const TResourceForm* resources = ResourceForm()) {
        moreMenu_->SetLeftImages(&resources->FormatIconImageList);
        moreMenu_->SetRightImages(&resources->ProfilesPngImageList);
    }
    moreMenu_->SetCloseHandler([this](TCatalogMenuForm& menu) { MoreMenuClosed(menu); });

    // The package manager brings a package installation's updates: no schedule runs.
    packaged_ = UpdatesComeFromPackageManager();
    RestoreState();
    ArrangeCatalogRow();
    LayOutFormatRow();
    NameControls(this);
    ready_ = true;
    if (!packaged_)
        AutoUpdateTimer->start();
}

void TFormatFrame::Rebuild() {
    if (!setUp_)
        return;
    // The selection is remembered by its file, since the same positions may hold other entries
    // after the rebuild.
    const QString selected =
        ProfileFilePath(selectedCatalogIndex_, curFormatIndex_, curProfileIndex_);
    // Open menus close while their buttons still exist, because the close handlers release the
    // pressed button.
    if (openMenu_ && openMenu_->IsOpen())
        openMenu_->CloseMenu();
    if (moreMenu_ && moreMenu_->IsOpen())
        moreMenu_->CloseMenu();
    for (TCatalogButtonData& category : CategoryButtons) {
        for (TFormatButtonData& format : category.Formats) {
            if (format.Menu) {
                // deleteLater leaves the menu alive until the event loop comes round. Its handler
                // goes now, as the positions it captured will soon stand for new buttons.
                format.Menu->SetCloseHandler({});
                format.Menu->deleteLater();
            }
            delete format.Button;
        }
        delete category.Button;
    }
    CategoryButtons.clear();
    // The highlighted button has just been deleted, and Highlight would otherwise try to restyle
    // it.
    SelectedFormatButton = nullptr;
    // With -1, the next SelectCategory sees a change even for the same position, and so lays out
    // the new buttons.
    curCatalogIndex_ = -1;
    BuildCategoryButtons();
    // The entry chosen before stays chosen where it is still there; no one is told either way.
    if (selected.isEmpty() || !SelectByProfileFile(selected))
        SelectEntry(0, 0, 0, false);
    ArrangeCatalogRow();
    LayOutFormatRow();
    NameControls(this);
}

void TFormatFrame::BuildCategoryButtons() {
    const TResourceForm* resources = ResourceForm();
    const bool single = deploy_.Categories.size() == 1;
    for (size_t i = 0; i < deploy_.Categories.size(); ++i) {
        const TCategoryInfo& info = deploy_.Categories[i];
        const int index = static_cast<int>(i);
        auto* button = new QPushButton(info.Caption, CatalogPanel);
        button->setObjectName(QStringLiteral("btnCategory%1").arg(index));
        // The caption may give way to the icon alone when the row is short of room.
        button->setAccessibleName(CaptionToName(info.Caption));
        button->setToolTip(info.Caption);
        button->setProperty("skin",
                            single ? QStringLiteral("StyleButton2") : QStringLiteral("MenuButton"));
        button->setCheckable(true);
        // Qt keeps one button checked among the auto-exclusive ones of the same parent, so
        // SelectCategory need only check the new one.
        button->setAutoExclusive(true);
        if (resources) {
            button->setIcon(IconOf(&resources->CatalogImageList,
                                   resources->CategoryIconIndex(info.IconFileName)));
            const QSize size = resources->CatalogImageList.Size();
            // Shrinks but never enlarges: 32 by 32 becomes 22 by 22, while 16 by 16 stays as it
            // is.
            button->setIconSize(size.boundedTo(QSize(kCategoryIconMax, kCategoryIconMax)));
        }
        // A child added to a parent already on screen stays hidden until it is shown, which is the
        // case in Rebuild.
        button->show();
        connect(button, &QPushButton::clicked, this, [this, index] { CategoryButtonClick(index); });

        TCatalogButtonData data;
        data.CategoryIndex = index;
        data.Button = button;
        CategoryButtons.push_back(std::move(data));
        // The reference is good for this call only, as the next push_back may move the elements.
        // For the same reason the click handlers capture indices and not pointers to this data.
        BuildFormatButtons(CategoryButtons.back());
    }
}

// Gives a drop-down to formats with more than one profile, and later code tells the two kinds
// apart by whether Menu is set. A single profile is described in the button's hint instead. A
// format with no profiles gets neither; a click selects it, but its path is empty and Notify stays
// silent.
void TFormatFrame::BuildFormatButtons(TCatalogButtonData& category) {
    const TResourceForm* resources = ResourceForm();
    const TCategoryInfo& info = deploy_.Categories[static_cast<size_t>(category.CategoryIndex)];
    const int c = category.CategoryIndex;
    for (size_t j = 0; j < info.Formats.size(); ++j) {
        const TFormatInfo& format = info.Formats[j];
        const int f = static_cast<int>(j);
        auto* button = new QToolButton(FormatButtonPanel);
        button->setObjectName(QStringLiteral("btnFormat%1_%2").arg(c).arg(f));
        button->setText(format.Caption);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFocusPolicy(Qt::NoFocus);
        button->setProperty("skin", QStringLiteral("FormatButton"));
        if (resources) {
            button->setIcon(IconOf(&resources->FormatIconImageList,
                                   resources->FormatIconIndex(format.IconFileName)));
            button->setIconSize(resources->FormatIconImageList.Size());
        }
        // Hidden until LayOutFormatRow gives it a place, since the buttons of all categories share
        // one panel.
        button->hide();
        button->installEventFilter(this);
        connect(button, &QToolButton::clicked, this, [this, c, f] { FormatButtonClick(c, f); });

        TFormatButtonData data;
        data.FormatIndex = f;
        data.Button = button;
        if (format.Profiles.size() > 1) {
            TCatalogMenuForm* menu = MakeMenu();
            menu->setObjectName(QStringLiteral("FormatMenu%1_%2").arg(c).arg(f));
            menu->SetSingleList(true);
            menu->SetMaxRows(kDropDownRows);
            menu->SetOpener(button);
            if (resources)
                menu->SetRightImages(&resources->ProfilesPngImageList);
            TCatalogMenuItem& entry = menu->AddItem();
            entry.SetCaption(format.Caption);
            for (const TProfileInfo& profile : format.Profiles) {
                TCatalogSubMenuItem& row = entry.AddSubItem();
                row.Title = ProfileTitle(profile);
                row.Caption = profile.Desc;
                row.ImageIndex = resources ? resources->ProfileIconIndex(profile.IconFileName) : -1;
            }
            // This row stays selected when RestoreState finds a stored position past the last
            // profile. After Rebuild, which reads no stored positions, it holds for the formats
            // other than the selected one.
            menu->SelectSubItem(0);
            menu->SetCloseHandler(
                [this, c, f](TCatalogMenuForm& closed) { FormatMenuClosed(c, f, closed); });
            data.Menu = menu;
        } else if (format.Profiles.size() == 1) {
            const TProfileInfo& profile = format.Profiles.front();
            button->setToolTip(ProfileHint(profile));
            button->setAccessibleDescription(ProfileTitle(profile) + QStringLiteral(": ") +
                                             profile.Desc);
        }
        category.Formats.push_back(data);
    }
}

void TFormatFrame::ArrangeCatalogRow() {
    const int width = this->width();
    CatalogPanel->setGeometry(0, 0, width, kCatalogRowHeight);
    const int top = (kCatalogRowHeight - kButtonHeight) / 2;
    lblConvertTo->setGeometry(kLeftMargin, 0, kConvertToWidth, kCatalogRowHeight);
    btnHelp->setGeometry(std::max(width - kHelpWidth - 4, 0), top, kHelpWidth, kButtonHeight);

    // Category buttons keep the catalogue's width while they fit; when they do not, they share
    // the room between the caption and Help, and when even their captions do not fit, they show
    // their icons alone.
    const int left = kLeftMargin + kConvertToWidth + 5;
    // At a width of 800, Help starts at 800 - 100 - 4 = 696 and the buttons at 8 + 104 + 5 = 117,
    // which leaves 696 - 6 - 117 = 573.
    const int room = std::max(btnHelp->x() - 6 - left, 0);
    const int count = static_cast<int>(CategoryButtons.size());
    // Also keeps the division by count below from dividing by zero.
    if (count == 0)
        return;
    int needed = 0;
    for (const TCatalogButtonData& category : CategoryButtons) {
        // The caption is put back before measuring: an earlier narrow layout may have emptied it,
        // and the size hint would then be that of the icon alone.
        category.Button->setText(
            deploy_.Categories[static_cast<size_t>(category.CategoryIndex)].Caption);
        needed += category.Button->sizeHint().width();
    }
    const bool compact = needed > room;
    int step = deploy_.CategoryButtonWidth;
    // In a room of 573, three buttons of 200 would take 600, so each gets 573 / 3 = 191. A
    // catalogue width of 0 or less also means equal shares.
    if (step <= 0 || step * count > room)
        step = room / count;
    int x = left;
    for (const TCatalogButtonData& category : CategoryButtons) {
        QPushButton* button = category.Button;
        // A button without an icon keeps its caption, or nothing would be left to see on it.
        if (compact && !button->icon().isNull())
            button->setText(QString());
        const int w = compact ? std::min(step, button->sizeHint().width())
                              : std::max(step, button->sizeHint().width());
        button->setGeometry(x, top, w, kButtonHeight);
        x += w;
    }
}

// Hides the buttons of all categories, then shows those the plan places for the current one. It
// can run at any time: with no valid category the row is simply left empty.
void TFormatFrame::LayOutFormatRow() {
    const int rowHeight = height() - kCatalogRowHeight;
    FormatButtonPanel->setGeometry(0, kCatalogRowHeight, width(), rowHeight);
    // Painting waits until the buttons are in place, so the hiding and showing in between does not
    // flicker.
    FormatButtonPanel->setUpdatesEnabled(false);
    for (const TCatalogButtonData& category : CategoryButtons)
        for (const TFormatButtonData& format : category.Formats)
            format.Button->hide();
    btnMore->hide();

    if (ValidCategory(curCatalogIndex_)) {
        const TCatalogButtonData& category = CategoryButtons[static_cast<size_t>(curCatalogIndex_)];
        const int buttonWidth =
            deploy_.FormatButtonWidth > 0 ? deploy_.FormatButtonWidth : kDefaultFormatButtonWidth;
        // The selected format counts only while its own category is on show; for another category
        // the plan gets -1.
        const int selected = selectedCatalogIndex_ == curCatalogIndex_ ? curFormatIndex_ : -1;
        const TFormatRowLayout layout =
            PlanFormatRow(static_cast<int>(category.Formats.size()), FormatButtonPanel->width(),
                          buttonWidth, kMoreMinWidth, selected);
        QWidget* previous = nullptr;
        for (size_t slot = 0; slot < layout.Slots.size(); ++slot) {
            // Slots holds format positions by place from the left. With slots 0, 1, 4 and a width
            // of 80, format 4 goes to 2 * 80 = 160.
            QToolButton* button = category.Formats[static_cast<size_t>(layout.Slots[slot])].Button;
            button->setGeometry(static_cast<int>(slot) * buttonWidth, 0, buttonWidth, rowHeight);
            button->show();
            if (previous)
                setTabOrder(previous, button);
            previous = button;
        }
        if (layout.ShowMore) {
            btnMore->setGeometry(layout.MoreLeft, 0, layout.MoreWidth, rowHeight);
            btnMore->show();
        }
    }
    FormatButtonPanel->setUpdatesEnabled(true);
}

void TFormatFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // This can also run before Setup; with no buttons yet, both calls place just the fixed parts.
    ArrangeCatalogRow();
    LayOutFormatRow();
}

void TFormatFrame::showEvent(QShowEvent* event) {
    // The first show names the controls, and the flag keeps later shows from repeating it. Setup
    // and Rebuild name the buttons they make themselves.
    if (!named_) {
        NameControls(this);
        named_ = true;
    }
    QWidget::showEvent(event);
}

void TFormatFrame::CategoryButtonClick(int category) {
    SelectCategory(category);
}

// Changes what is on show, not what is selected: the three selection indices stay as they are. The
// button is checked even when the category is the current one, but the row is laid out only on a
// change.
void TFormatFrame::SelectCategory(int category) {
    if (!ValidCategory(category))
        return;
    CategoryButtons[static_cast<size_t>(category)].Button->setChecked(true);
    if (category != curCatalogIndex_) {
        curCatalogIndex_ = category;
        LayOutFormatRow();
    }
}

// The old button gets its plain skin back before the new one is marked, so at most one is
// highlighted. Null just clears the mark.
void TFormatFrame::Highlight(QToolButton* button) {
    if (SelectedFormatButton == button)
        return;
    if (SelectedFormatButton)
        SetSkin(SelectedFormatButton, QStringLiteral("FormatButton"));
    SelectedFormatButton = button;
    if (button)
        SetSkin(button, QStringLiteral("ForcedFormatButton"));
}

// Puts an index that is out of range back to 0, so a position remembered from a larger catalogue
// still lands on an entry. In a category without formats, that category comes on show while the
// old selection and its highlight stay.
void TFormatFrame::SelectEntry(int category, int format, int profile, bool notify) {
    if (CategoryButtons.empty())
        return;
    if (!ValidCategory(category))
        category = 0;
    SelectCategory(category);
    if (!ValidFormat(category, format))
        format = 0;
    const TFormatButtonData* data = FormatButton(category, format);
    if (!data) {
        LayOutFormatRow();
        return;  // a category without formats: nothing to select
    }
    selectedCatalogIndex_ = category;
    curFormatIndex_ = format;
    Highlight(data->Button);
    if (data->Menu) {
        if (profile < 0 || profile >= ProfileCount(category, format))
            profile = 0;
        data->Menu->SelectSubItem(profile);
        curProfileIndex_ = profile;
    } else {
        curProfileIndex_ = 0;
    }
    // SelectCategory may have laid out the row before the selection moved, so it is planned again
    // with the new format as the selected one.
    LayOutFormatRow();
    // The sender is the format's drop-down, or null for a format without one.
    if (notify)
        Notify(data->Menu);
}

// The path comes from the three current indices, so callers must set them first.
void TFormatFrame::Notify(QObject* sender) {
    if (!onProfileChosen_)
        return;
    const QString path = ProfileFilePath(selectedCatalogIndex_, curFormatIndex_, curProfileIndex_);
    if (!path.isEmpty())
        onProfileChosen_(sender, path);
}

// Moves the selection without telling the handler; the result says whether an entry was found. The
// first match in catalogue order wins.
bool TFormatFrame::SelectByProfileFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    // Before Setup there are no buttons to move the selection to.
    if (name.isEmpty() || CategoryButtons.empty())
        return false;
    // The entry of that very file first; else a shipped one of its name (the file may have come
    // from another copy of the program folder).
    const QString clean = QDir::cleanPath(path);
    // The first pass compares whole cleaned paths, the second bare file names. A path
    // /a/x/../p.xml is looked for as /a/p.xml, then as p.xml in the categories not marked Own.
    for (const bool exact : {true, false})
        for (size_t c = 0; c < deploy_.Categories.size(); ++c) {
            const TCategoryInfo& category = deploy_.Categories[c];
            if (!exact && category.Own)
                continue;
            for (size_t f = 0; f < category.Formats.size(); ++f) {
                const std::vector<TProfileInfo>& profiles = category.Formats[f].Profiles;
                for (size_t p = 0; p < profiles.size(); ++p) {
                    if (exact ? CatalogueProfilePath(profiles[p]) != clean
                              : profiles[p].ProfileFile != name)
                        continue;
                    SelectEntry(static_cast<int>(c), static_cast<int>(f), static_cast<int>(p),
                                false);
                    return true;
                }
            }
        }
    return false;
}

void TFormatFrame::FormatButtonClick(int category, int format) {
    if (!ready_)
        return;
    const TFormatButtonData* data = FormatButton(category, format);
    if (!data)
        return;
    // With a drop-down, the click selects nothing yet; FormatMenuClosed does that once a row is
    // chosen.
    if (data->Menu) {
        OpenFormatMenu(*data);
        return;
    }
    // The indices are set directly, without SelectEntry: the clicked button is already on show, so
    // the row needs no new layout.
    selectedCatalogIndex_ = category;
    curFormatIndex_ = format;
    curProfileIndex_ = 0;
    Highlight(data->Button);
    Notify(data->Button);
}

void TFormatFrame::OpenFormatMenu(const TFormatButtonData& data) {
    if (openMenu_ && openMenu_->IsOpen())
        openMenu_->CloseMenu();
    // Stays pressed for as long as the menu is open; FormatMenuClosed releases it.
    data.Button->setDown(true);
    // The two edges keep the menu off the button. With its top at 500 and a height of 60, the menu
    // opens downwards from 560 or upwards with its bottom at 500.
    const QPoint below = data.Button->mapToGlobal(QPoint(0, data.Button->height()));
    const int above = data.Button->mapToGlobal(QPoint(0, 0)).y();
    openMenu_ = data.Menu;
    data.Menu->Popup(below, above);
}

void TFormatFrame::FormatMenuClosed(int category, int format, TCatalogMenuForm& menu) {
    // The button is released on every closing, with or without a choice.
    if (const TFormatButtonData* data = FormatButton(category, format))
        data->Button->setDown(false);
    // Without a choice openMenu_ goes on pointing at the closed menu, so code that uses it must
    // also ask IsOpen.
    if (!menu.IsChosen())
        return;
    openMenu_ = nullptr;
    SelectEntry(category, format, menu.SubItemIndex(), false);
    Notify(&menu);
}

// Fills the one More menu afresh from the category on show. If some format has several profiles,
// it shows formats on the left and their profiles on the right; otherwise one list of profiles is
// enough. moreTwoLists_ and moreRows_ keep the shape for MoreMenuClosed, which has to read the
// choice back the same way.
void TFormatFrame::MoreClick() {
    if (!ready_ || !moreMenu_ || !ValidCategory(curCatalogIndex_))
        return;
    if (openMenu_ && openMenu_->IsOpen())
        openMenu_->CloseMenu();
    const int c = curCatalogIndex_;
    const TCategoryInfo& category = deploy_.Categories[static_cast<size_t>(c)];
    const TResourceForm* resources = ResourceForm();
    const bool here = selectedCatalogIndex_ == c;
    const auto addRow = [resources](TCatalogMenuItem& entry, const TProfileInfo& profile) {
        TCatalogSubMenuItem& row = entry.AddSubItem();
        row.Title = ProfileTitle(profile);
        row.Caption = profile.Desc;
        row.ImageIndex = resources ? resources->ProfileIconIndex(profile.IconFileName) : -1;
    };

    moreMenu_->Clear();
    moreRows_.clear();
    moreTwoLists_ = std::any_of(category.Formats.begin(), category.Formats.end(),
                                [](const TFormatInfo& f) { return f.Profiles.size() > 1; });
    moreMenu_->SetSingleList(!moreTwoLists_);
    if (moreTwoLists_) {
        moreMenu_->SetItemsCaption(category.Caption);
        // Each format gets an entry, even one without profiles, so an entry's position is also the
        // format's position.
        for (const TFormatInfo& format : category.Formats) {
            TCatalogMenuItem& entry = moreMenu_->AddItem();
            entry.SetCaption(format.Caption);
            entry.SetImageIndex(resources ? resources->FormatIconIndex(format.IconFileName) : -1);
            for (const TProfileInfo& profile : format.Profiles)
                addRow(entry, profile);
        }
        // The entry comes first, because the row is a position within the entry selected. When the
        // selection lies in another category, the menu starts at the first of both.
        moreMenu_->SelectItem(here ? curFormatIndex_ : 0);
        moreMenu_->SelectSubItem(here ? curProfileIndex_ : 0);
    } else {
        // One row per format, each with its only profile; formats without one have no row.
        TCatalogMenuItem& entry = moreMenu_->AddItem();
        entry.SetCaption(category.Caption);
        int preselect = 0;
        for (size_t f = 0; f < category.Formats.size(); ++f)
            for (const TProfileInfo& profile : category.Formats[f].Profiles) {
                if (here && static_cast<int>(f) == curFormatIndex_)
                    preselect = static_cast<int>(moreRows_.size());
                // Maps a row back to its format, as the two can differ: formats with 1, 0 and 1
                // profiles give the rows 0 and 2, so row 1 means format 2.
                moreRows_.push_back(static_cast<int>(f));
                addRow(entry, profile);
            }
        moreMenu_->SelectItem(0);
        moreMenu_->SelectSubItem(preselect);
    }
    // Three formats size the window for at most three rows, even where one of them has more
    // profiles.
    moreMenu_->SetMaxRows(static_cast<int>(category.Formats.size()));

    btnMore->setDown(true);
    // Set before Popup, so that hovering already finds this menu as the open one and does not open
    // it twice.
    openMenu_ = moreMenu_;
    // Its right edge meets the button, its top is the top of the format row.
    const QSize size = moreMenu_->PrepareSize();
    const QPoint corner = btnMore->mapToGlobal(QPoint(0, 0));
    // With the button's left edge at 900 and a menu 320 wide, the menu starts at 580. The size
    // must be taken after filling, as it depends on the rows.
    moreMenu_->Popup(
        QPoint(corner.x() - size.width(), FormatButtonPanel->mapToGlobal(QPoint()).y()));
}

// Turns the closed menu's positions back into a format and a profile of the category on show. With
// two lists they are read directly; with one list the row goes through moreRows_, and the profile
// is 0, the only one.
void TFormatFrame::MoreMenuClosed(TCatalogMenuForm& menu) {
    btnMore->setDown(false);
    if (!menu.IsChosen() || !ValidCategory(curCatalogIndex_))
        return;
    openMenu_ = nullptr;
    int format = 0;
    int profile = 0;
    if (moreTwoLists_) {
        format = menu.CurrentItemIndex();
        profile = menu.SubItemIndex();
    } else {
        const int row = menu.SubItemIndex();
        // Also catches -1, which the menu gives when no row is selected.
        if (row < 0 || row >= static_cast<int>(moreRows_.size()))
            return;
        format = moreRows_[static_cast<size_t>(row)];
    }
    SelectEntry(curCatalogIndex_, format, profile, false);
    // Called here and not through SelectEntry, so that the sender is the More menu and not the
    // format's own drop-down.
    Notify(&menu);
}

// Finds the visible button under a screen point and treats it as if the mouse had entered it.
void TFormatFrame::HoverAt(const QPoint& globalPos) {
    if (!ValidCategory(curCatalogIndex_))
        return;
    QWidget* under = nullptr;
    // Hidden buttons are passed over because they keep the geometry of an earlier layout and could
    // lie under the same point.
    for (const TFormatButtonData& format :
         CategoryButtons[static_cast<size_t>(curCatalogIndex_)].Formats)
        if (format.Button->isVisible() &&
            format.Button->rect().contains(format.Button->mapFromGlobal(globalPos)))
            under = format.Button;
    if (btnMore->isVisible() && btnMore->rect().contains(btnMore->mapFromGlobal(globalPos)))
        under = btnMore;
    if (under)
        FormatButtonHovered(under);
}

// Works like a menu bar: hovering does nothing until a menu is open, then moving to another button
// changes to that button's menu.
void TFormatFrame::FormatButtonHovered(QWidget* button) {
    if (!ready_ || !openMenu_ || !openMenu_->IsOpen())
        return;
    if (button == btnMore) {
        // Opening again would close and refill the menu the user is already in.
        if (openMenu_ != moreMenu_)
            MoreClick();
        return;
    }
    if (!ValidCategory(curCatalogIndex_))
        return;
    // A format without a drop-down matches nothing here, so the open menu stays while the mouse
    // passes over it.
    for (const TFormatButtonData& format :
         CategoryButtons[static_cast<size_t>(curCatalogIndex_)].Formats)
        if (format.Button == button && format.Menu && format.Menu != openMenu_)
            OpenFormatMenu(format);
}

// Only listens for the mouse entering a button; the event itself goes on to the base class.
bool TFormatFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter)
        if (auto* button = qobject_cast<QToolButton*>(watched))
            FormatButtonHovered(button);
    return QWidget::eventFilter(watched, event);
}

void TFormatFrame::RestoreState() {
    const IniFile ini(GetSettingsFilePath());
    for (const TCatalogButtonData& category : CategoryButtons)
        for (const TFormatButtonData& format : category.Formats) {
            if (!format.Menu)
                continue;
            // A position past the last profile is ignored, which leaves the menu on its first row.
            const int stored =
                Remembered(ini, FormatKey(category.CategoryIndex, format.FormatIndex));
            if (stored < ProfileCount(category.CategoryIndex, format.FormatIndex))
                format.Menu->SelectSubItem(stored);
        }
    // Comes after the loop, so for the selected format the last profile overrides the position
    // stored for its own menu. It notifies, which tells the owner the starting profile.
    SelectEntry(Remembered(ini, kLastCatalogKey), Remembered(ini, kLastFormatKey),
                Remembered(ini, kLastProfileKey), true);
    // A packaged installation shows Never in a disabled menu, whatever is stored. Otherwise a
    // missing key reads as 1, every day.
    HelpPopupMenu->SetAutoUpdate(
        packaged_ ? TAutoUpdate::Never
                  : AutoUpdateFromNumber(ini.ReadInteger(kSettingsSection, kAutoUpdateKey, 1)));
    HelpPopupMenu->mnuAutoUpdate->setEnabled(!packaged_);
}

// Writes the position of each format's drop-down, then the selected entry and the update choice.
// The destructor calls it while the menus still exist.
void TFormatFrame::SaveState() const {
    // Before Setup nothing was restored, so there is nothing to keep.
    if (!ready_)
        return;
    IniFile ini(GetSettingsFilePath());
    for (const TCatalogButtonData& category : CategoryButtons)
        for (const TFormatButtonData& format : category.Formats)
            ini.WriteInteger(kFormatSection, FormatKey(category.CategoryIndex, format.FormatIndex),
                             format.Menu ? std::max(format.Menu->SubItemIndex(), 0) : 0);
    // A selection that was never made is -1 and is stored as 0, the first entry.
    ini.WriteInteger(kFormatSection, kLastCatalogKey, std::max(selectedCatalogIndex_, 0));
    ini.WriteInteger(kFormatSection, kLastFormatKey, std::max(curFormatIndex_, 0));
    ini.WriteInteger(kFormatSection, kLastProfileKey, std::max(curProfileIndex_, 0));
    // What a package installation shows is no choice of the user's.
    if (!packaged_)
        ini.WriteInteger(kSettingsSection, kAutoUpdateKey,
                         static_cast<int>(HelpPopupMenu->AutoUpdate()));
    // The program's settings go into the same file as it ends, and say when they cannot.
    static_cast<void>(ini.Flush());
}

// A check by hand within the first ten seconds replaces the scheduled one of this start. It does
// not go through the schedule, so no date is recorded for it.
void TFormatFrame::CheckForUpdatesClick() {
    AutoUpdateTimer->stop();
    StartUpdateCheck(false);
}

// Reads the choice and the date as it fires, so a change made in the menu since the start already
// counts.
void TFormatFrame::AutoUpdateTimerTimer() {
    AutoUpdateTimer->stop();
    if (packaged_)
        return;
    // The timer runs once a start: whether a check was due changes nothing after it.
    static_cast<void>(RunAutoUpdateSchedule(HelpPopupMenu->AutoUpdate(), today_(),
                                            [] { StartUpdateCheck(true); }));
}

}  // namespace reelcast

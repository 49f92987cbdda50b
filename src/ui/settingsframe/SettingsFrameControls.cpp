// The frame's controls: the mode switch, the profile name, the preview area and the two pages.
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/settingsframe/QualityButton.h"
#include "ui/settingsframe/SettingsFrame.h"
#include "ui/settingsframe/SettingsGrid.h"

namespace reelcast {

namespace {

// Builds the frame's widgets and wires their signals to the frame's slots. CreateControls stacks
// four parts from top to bottom: the mode switch, the profile name with its buttons, the preview
// and a stack of two pages. CreateSimplePage fills the first page, using CreateQualityRow for the
// video and the audio row, and calls ShiftPastCaptions once the panel's children have their
// places. The second page holds the settings grid, which reports back through a callback and a
// signal.
const char* const kStepHints[5] = {"Lowest", "Lower", "Normal", "Higher", "Highest"};

// Horizontal places on the simple page, in pixels.
constexpr int kRowLabelX = 14;
constexpr int kLowX = 101;
constexpr int kDownX = 131;
// The five steps stand at 147, 163, 179, 195 and 211, and one more pitch gives 227, which is kUpX.
// A change here or of the pitch has to move kUpX and kHighX as well.
constexpr int kFirstStepX = 147;
constexpr int kStepPitch = 16;
constexpr int kUpX = 227;
constexpr int kHighX = 250;
constexpr int kListX = 99;
constexpr int kListWidth = 173;
constexpr int kSimplePanelHeight = 108;
constexpr int kCaptionGap = 8;

template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

// Gives the checked step as 0 to 4, the same number as its id in the group, or -1 if none is
// checked. The group is exclusive, so the first one found is the only one.
int TQualityRow::Pressed() const {
    for (int i = 0; i < 5; ++i)
        if (Steps[i]->isChecked())
            return i;
    return -1;
}

// Lists the row's widgets from left to right, the caption included. It copies the pointers as they
// stand, so CreateQualityRow calls it only after the whole row exists.
std::vector<QWidget*> TQualityRow::Controls() const {
    std::vector<QWidget*> all = {Caption, Low, Down};
    all.insert(all.end(), Steps.begin(), Steps.end());
    all.push_back(Up);
    all.push_back(High);
    return all;
}

// WMVEncoder and RealEncoder must be set before this runs, since the grid is handed their bare
// pointers.
void TSettingsFrame::CreateControls() {
    auto* top = Named(new QWidget(this), "SettingsTopPanel");
    auto* caption =
        Named(new QLabel(QStringLiteral("Profile Settings:"), top), "lblProfileSettings");
    caption->setProperty("skin", "Heading");
    rbSimpleMode = Named(new QRadioButton(QStringLiteral("Simple Mode"), top), "rbSimpleMode");
    rbCustomMode = Named(new QRadioButton(QStringLiteral("Custom Mode"), top), "rbCustomMode");
    rbSimpleMode->setChecked(true);
    auto* modes = new QButtonGroup(top);
    modes->addButton(rbSimpleMode);
    modes->addButton(rbCustomMode);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(8, 4, 8, 4);
    topLayout->addWidget(caption);
    topLayout->addStretch(1);
    topLayout->addWidget(rbSimpleMode);
    topLayout->addWidget(rbCustomMode);
    connect(rbSimpleMode, &QRadioButton::clicked, this, &TSettingsFrame::rbSimpleModeClick);
    connect(rbCustomMode, &QRadioButton::clicked, this, &TSettingsFrame::rbCustomModeClick);

    auto* namePanel = Named(new QWidget(this), "ProfileNamePanel");
    lblProfileName = Named(new QLabel(namePanel), "lblProfileName");
    QFont bold = lblProfileName->font();
    bold.setBold(true);
    lblProfileName->setFont(bold);
    lblProfileName->setAlignment(Qt::AlignCenter);
    lblProfileName->setWordWrap(true);
    // Creates btnSaveMyProfile and btnMyProfiles, so it has to come before the row that adds them.
    CreateOwnProfileButtons(namePanel);
    auto* ownRow = new QHBoxLayout;
    ownRow->addStretch(1);
    ownRow->addWidget(btnSaveMyProfile);
    ownRow->addWidget(btnMyProfiles);
    auto* nameLayout = new QVBoxLayout(namePanel);
    nameLayout->setContentsMargins(8, 2, 8, 2);
    nameLayout->setSpacing(2);
    nameLayout->addWidget(lblProfileName);
    nameLayout->addLayout(ownRow);

    PreviewPanel = CreatePreviewPanel();

    SettingsPageControl = Named(new QStackedWidget(this), "SettingsPageControl");
    SimplePage = CreateSimplePage();
    // The first widget added to a stack becomes its current one, which matches rbSimpleMode being
    // checked above.
    SettingsPageControl->addWidget(SimplePage);
    CustomSettingsGrid = new TSettingsGrid({WMVEncoder.get(), RealEncoder.get()}, this);
    auto* advance = Named(new QWidget(this), "Advance");
    auto* advanceLayout = new QVBoxLayout(advance);
    advanceLayout->setContentsMargins(8, 0, 8, 8);
    advanceLayout->addWidget(CustomSettingsGrid);
    SettingsPageControl->addWidget(advance);
    CustomSettingsGrid->SetSimpleSync([this](const QString& key) { SyncFromGrid(key); });
    connect(CustomSettingsGrid, &TSettingsGrid::ProfileEdited, this,
            &TSettingsFrame::TellProfileEdited);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(top);
    layout->addWidget(namePanel);
    layout->addWidget(PreviewPanel);
    layout->addWidget(SettingsPageControl, 1);
    setMinimumSize(310, 455);
}

// The page itself has a layout, but SimpleSettingsPanel has none: its children are placed by hand,
// with x from the constants above and y left at 0 here.
QWidget* TSettingsFrame::CreateSimplePage() {
    auto* page = Named(new QWidget(this), "Simple");
    lblTitle = Named(new QLabel(QStringLiteral("Title:"), page), "lblTitle");
    edtTitle = Named(new QLineEdit(page), "edtTitle");
    lblTitle->setBuddy(edtTitle);
    btnTitleMetadata = Named(new QToolButton(page), "btnTitleMetadata");
    btnTitleMetadata->setText(QStringLiteral("..."));
    btnTitleMetadata->setToolTip(QStringLiteral("Edit Metadata"));
    btnTitleMetadata->setAccessibleName(QStringLiteral("Edit Metadata"));
    connect(edtTitle, &QLineEdit::textChanged, this, &TSettingsFrame::edtTitleChange);
    connect(btnTitleMetadata, &QToolButton::clicked, this, &TSettingsFrame::edtTitleButtonClick);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(kRowLabelX, 6, 14, 0);
    titleRow->addWidget(lblTitle);
    titleRow->addWidget(edtTitle, 1);
    titleRow->addWidget(btnTitleMetadata);

    SimpleSettingsPanel = Named(new QWidget(page), "SimpleSettingsPanel");
    SimpleSettingsPanel->setFixedHeight(kSimplePanelHeight);
    CreateQualityRow(SimpleSettingsPanel, VQ, QStringLiteral("VQ"),
                     QStringLiteral("Video Quality:"));
    CreateQualityRow(SimpleSettingsPanel, AQ, QStringLiteral("AQ"),
                     QStringLiteral("Audio Quality:"));
    VQ.Caption->setObjectName(QStringLiteral("lblVideoQuality"));
    AQ.Caption->setObjectName(QStringLiteral("lblAudioQuality"));
    for (int i = 0; i < 5; ++i) {
        connect(VQ.Steps[i], &QAbstractButton::clicked, this, &TSettingsFrame::VideoQualityClick);
        connect(AQ.Steps[i], &QAbstractButton::clicked, this, &TSettingsFrame::AudioQualityClick);
    }
    // Both rows share this wiring. The lambdas copy the row's address, which stays good as long as
    // the frame does, because VQ and AQ are its members. The Low and High labels pass on the same
    // -1 or +1 as the arrow beside them, not a jump to the end.
    for (auto [row, video] : {std::pair{&VQ, true}, std::pair{&AQ, false}}) {
        auto down = [this, row, video] { StepQuality(*row, -1, video); };
        auto up = [this, row, video] { StepQuality(*row, +1, video); };
        connect(row->Down, &QAbstractButton::clicked, this, down);
        connect(row->Low, &TClickLabel::Clicked, this, down);
        connect(row->Up, &QAbstractButton::clicked, this, up);
        connect(row->High, &TClickLabel::Clicked, this, up);
    }
    // Index 2 of 0 to 4 is the middle step, with the hint Normal. setChecked does not send
    // clicked, so the quality slots do not run here.
    VQ.Steps[2]->setChecked(true);
    AQ.Steps[2]->setChecked(true);

    lblFrameSize =
        Named(new QLabel(QStringLiteral("Frame Size:"), SimpleSettingsPanel), "lblFrameSize");
    cbFrameSize = Named(new QComboBox(SimpleSettingsPanel), "cbFrameSize");
    lblChannels =
        Named(new QLabel(QStringLiteral("Channels:"), SimpleSettingsPanel), "lblChannels");
    cbChannels = Named(new QComboBox(SimpleSettingsPanel), "cbChannels");
    for (auto [label, list] : {std::pair{lblFrameSize, cbFrameSize}, {lblChannels, cbChannels}}) {
        label->setBuddy(list);
        label->move(kRowLabelX, 0);
        list->setGeometry(kListX, 0, kListWidth, list->sizeHint().height());
    }
    // Has to follow the placing of the rows and lists, as it moves just the children the panel has
    // at this moment. It moves them relative to where they are, so a second call would shift them
    // again.
    ShiftPastCaptions();
    // Unlike clicked, currentIndexChanged is also sent when code changes the selection, so filling
    // these lists later runs the slots unless the signals are blocked.
    connect(cbFrameSize, &QComboBox::currentIndexChanged, this, &TSettingsFrame::cbFrameSizeChange);
    connect(cbChannels, &QComboBox::currentIndexChanged, this, &TSettingsFrame::cbChannelsChange);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(titleRow);
    layout->addWidget(SimpleSettingsPanel);
    layout->addLayout(CreateTargetSizeRow(page));
    layout->addStretch(1);
    return page;
}

// The places are made for captions of a small font; a larger one moves everything right of the
// captions along so that no caption runs into its row.
void TSettingsFrame::ShiftPastCaptions() {
    const std::vector<QLabel*> captions = {VQ.Caption, AQ.Caption, lblFrameSize, lblChannels};
    int right = 0;
    for (QLabel* caption : captions)
        right = std::max(right, kRowLabelX + caption->sizeHint().width());
    // With a widest caption of 90 pixels, right is 14 + 90 = 104 and the shift is 104 + 8 - 99 =
    // 13. Up to a width of 77 the sum is 0 or less and nothing moves.
    const int shift = std::max(0, right + kCaptionGap - kListX);
    for (QWidget* child : SimpleSettingsPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (std::find(captions.begin(), captions.end(), child) == captions.end())
            child->move(child->x() + shift, child->y());
    SimpleSettingsPanel->setMinimumWidth(kListX + shift + kListWidth + kRowLabelX);
}

// The prefix goes into the object names: VQ gives lblVQLow, btnVQ_Down and btnVQ1 to btnVQ5. The
// caption must end in one character that can be dropped, here the colon.
void TSettingsFrame::CreateQualityRow(QWidget* panel, TQualityRow& row, const QString& prefix,
                                      const QString& caption) {
    row.Caption = new QLabel(caption, panel);
    row.Caption->move(kRowLabelX, 0);
    row.Low = new TClickLabel(QStringLiteral("Low"), panel);
    row.Low->setObjectName(QStringLiteral("lbl") + prefix + QStringLiteral("Low"));
    row.Low->move(kLowX, 0);
    row.Down = new TQualityButton(TQualityButtonKind::Down, panel);
    row.Down->setObjectName(QStringLiteral("btn") + prefix + QStringLiteral("_Down"));
    row.Down->move(kDownX, 0);
    row.Group = new QButtonGroup(panel);
    row.Group->setExclusive(true);
    for (int i = 0; i < 5; ++i) {
        auto* step = new TQualityButton(TQualityButtonKind::Step, panel);
        step->setObjectName(QStringLiteral("btn%1%2").arg(prefix).arg(i + 1));
        // The tag counts from 0, like the group id and the index in Steps, while the object name
        // counts from 1: btnVQ3 has tag 2.
        step->setProperty("tag", i);
        step->move(kFirstStepX + i * kStepPitch, 0);
        row.Group->addButton(step, i);
        row.Steps[i] = step;
    }
    row.Up = new TQualityButton(TQualityButtonKind::Up, panel);
    row.Up->setObjectName(QStringLiteral("btn") + prefix + QStringLiteral("_Up"));
    row.Up->move(kUpX, 0);
    row.High = new TClickLabel(QStringLiteral("High"), panel);
    row.High->setObjectName(QStringLiteral("lbl") + prefix + QStringLiteral("High"));
    row.High->move(kHighX, 0);
    // "Video Quality:" loses its colon and gets it back with a space, so the Down button is
    // announced as "Video Quality: Lower".
    const QString what = caption.chopped(1) + QStringLiteral(": ");
    row.Down->setAccessibleName(what + QStringLiteral("Lower"));
    row.Down->setToolTip(QStringLiteral("Lower"));
    row.Up->setAccessibleName(what + QStringLiteral("Higher"));
    row.Up->setToolTip(QStringLiteral("Higher"));
    for (int i = 0; i < 5; ++i) {
        row.Steps[i]->setAccessibleName(what + QString::fromLatin1(kStepHints[i]));
        row.Steps[i]->setToolTip(QString::fromLatin1(kStepHints[i]));
    }
    for (QWidget* w : row.Controls())
        w->resize(w->sizeHint());
}

}  // namespace reelcast

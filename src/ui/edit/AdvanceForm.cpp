// The edit window's construction: the preview area, the playback row, the two pages and the
// buttons, and what happens when it closes.
#include "ui/edit/AdvanceForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "engine/ConvertTask.h"
#include "engine/Playback.h"
#include "ui/base/DialogLayout.h"
#include "ui/base/WindowPlace.h"
#include "ui/edit/PreviewLayout.h"
#include "ui/edit/SplitItemFrame.h"
#include "ui/preview/ImageView.h"
#include "ui/preview/OriginalPreviewHelper.h"
#include "ui/preview/OutputPreviewHelper.h"

namespace reelcast {

namespace {

// Gives five ticks a second while the timer runs.
constexpr int kPreviewTimerMs = 200;
// The delay between showing the window and the single call of RunOnceTimerTimer.
constexpr int kRunOnceMs = 500;
constexpr int kToolPanelHeight = 26;
const QColor kPreviewBackground(45, 45, 45);

template <typename T>
T* Named(T* widget, const char* name) {
    // Hands the widget back with its own type, so that a widget can be made, named and stored in
    // one expression.
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    return Named(new QPushButton(caption, parent), name);
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& caption, bool checked) {
    auto* box = Named(new QCheckBox(caption, parent), name);
    box->setChecked(checked);
    return box;
}

// A whole-number box with its caption, the caption naming it.
QSpinBox* NumberBox(QWidget* parent, const char* name, const QString& caption, QHBoxLayout* row) {
    auto* label = new QLabel(caption, parent);
    auto* box = Named(new QSpinBox(parent), name);
    // Links the caption to the box, so that assistive tools can announce the box by it.
    label->setBuddy(box);
    row->addWidget(label);
    row->addWidget(box);
    return box;
}

TImageView* PreviewView(QWidget* panel, const char* name) {
    auto* view = Named(new TImageView(panel), name);
    view->SetBackground(kPreviewBackground);
    view->setAccessibleName(QString::fromLatin1(name));
    // Without margins the view covers the whole panel, so LayoutPreviews moves and sizes only the
    // panel and the view follows.
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return view;
}

// The key for both RestoreWindowPlace and SaveWindowPlace. They have to use the same one, and
// places stored under an old name are not found after a change.
const QString kPlaceName = QStringLiteral("AdvanceForm");

}  // namespace

// Builds the window from top to bottom and then puts it into its starting state. The calls at the
// end read widgets from the pages, the playback row and the preview area, so they have to stay
// behind the code that creates them. No task is loaded here: the slider and the crop boxes start
// with the range 0 to 0, and no timer is started.
TAdvanceForm::TAdvanceForm(QWidget* parent) : TBaseForm(parent) {
    setObjectName(QStringLiteral("AdvanceForm"));
    setWindowTitle(QStringLiteral("Advance Video Edit"));
    setMinimumSize(800, 640);
    resize(880, 720);
    static_cast<void>(RestoreWindowPlace(*this, kPlaceName));  // none yet: the size above

    PreviewTimer = new QTimer(this);
    PreviewTimer->setInterval(kPreviewTimerMs);
    RunOnceTimer = new QTimer(this);
    RunOnceTimer->setInterval(kRunOnceMs);
    RunOnceTimer->setSingleShot(true);
    // A single shot after 1 ms runs its handler from the event loop, when the code that started it
    // has returned.
    FreeSplitItemFrameTimer = new QTimer(this);
    FreeSplitItemFrameTimer->setInterval(1);
    FreeSplitItemFrameTimer->setSingleShot(true);
    connect(FreeSplitItemFrameTimer, &QTimer::timeout, this,
            &TAdvanceForm::FreeSplitItemFrameTimerTimer);
    connect(PreviewTimer, &QTimer::timeout, this, &TAdvanceForm::PreviewTimerTimer);
    connect(RunOnceTimer, &QTimer::timeout, this, &TAdvanceForm::RunOnceTimerTimer);

    auto* trackPanel = new QWidget(this);
    trackPanel->setFixedHeight(33);
    TrackBar = Named(new QSlider(Qt::Horizontal, trackPanel), "TrackBar");
    TrackBar->setAccessibleName(QStringLiteral("Position"));
    // With equal ends the slider cannot be moved until a real range is set.
    TrackBar->setRange(0, 0);
    auto* trackLayout = new QVBoxLayout(trackPanel);
    trackLayout->setContentsMargins(kPreviewGap, 0, kPreviewGap, 0);
    trackLayout->addWidget(TrackBar);

    SettingsPageControl = Named(new QTabWidget(this), "SettingsPageControl");
    SettingsPageControl->setStyleSheet(
        QStringLiteral("QTabBar::tab { min-width: 100px; min-height: 25px; }"));
    ZoomCropTabSheet = CreateZoomCropPage();
    SplitTabSheet = CreateSplitPage();
    SettingsPageControl->addTab(ZoomCropTabSheet, QStringLiteral("Zoom and Crop"));
    SettingsPageControl->addTab(SplitTabSheet, QStringLiteral("Split"));
    // Chosen before currentChanged is connected below, so that building the window does not call
    // the handler for a change of page.
    SettingsPageControl->setCurrentWidget(ZoomCropTabSheet);

    auto* buttons = new QDialogButtonBox(this);
    btnOK = AddDialogButton(buttons, "btnOK", "OK", QDialogButtonBox::AcceptRole);
    btnOK->setDefault(true);
    btnCancel = AddDialogButton(buttons, "btnCancel", "Cancel", QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWindowMargin, kWindowMargin / 2, kWindowMargin, kWindowMargin);
    layout->setSpacing(4);
    // The preview area is the only part with a stretch factor, so it takes the height that the
    // window gains or loses.
    layout->addWidget(CreatePreviewArea(), 1);
    layout->addWidget(trackPanel);
    layout->addWidget(CreatePlaybackRow());
    layout->addSpacing(4);
    layout->addWidget(SettingsPageControl);
    layout->addSpacing(6);
    layout->addWidget(buttons);

    connect(TrackBar, &QSlider::valueChanged, this, &TAdvanceForm::TrackBarChange);
    connect(SettingsPageControl, &QTabWidget::currentChanged, this,
            &TAdvanceForm::SettingsPageControlChange);
    // Both buttons are connected by their own clicks; the accepted and rejected signals of the box
    // are not used, so closing the window is left to these two handlers.
    connect(btnOK, &QPushButton::clicked, this, &TAdvanceForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TAdvanceForm::btnCancelClick);

    // Called directly because the box reports through clicked, which a state set by code does not
    // raise; the starting state would otherwise not be applied.
    chkOutputActualSizeClick();
    SetPageHeights();
    ShowModePanel();
    UpdateSummary();
}

TAdvanceForm::~TAdvanceForm() {
    // Covers a window destroyed without passing through done(). After a normal close this is a
    // second call, so Release() must bear being called twice.
    Release();
}

QWidget* TAdvanceForm::CreatePreviewArea() {
    // This panel has no layout: LayoutPreviews sets the place of its titles, previews and tool
    // panels by hand, and a widget added to it needs its place set there too.
    PreviewPanel = Named(new QWidget(this), "PreviewPanel");
    PreviewPanel->setMinimumHeight(150);
    lblOriginalTitle =
        Named(new QLabel(QStringLiteral("Original Video"), PreviewPanel), "lblOriginalTitle");
    lblOutputTitle =
        Named(new QLabel(QStringLiteral("Output Video"), PreviewPanel), "lblOutputTitle");
    for (QLabel* title : {lblOriginalTitle, lblOutputTitle}) {
        title->setProperty("skin", QStringLiteral("Heading"));
        title->setAlignment(Qt::AlignCenter);
    }
    OriginalPreviewPanel = Named(new QWidget(PreviewPanel), "OriginalPreviewPanel");
    OriginalImage = PreviewView(OriginalPreviewPanel, "OriginalImage");
    OutputPreviewPanel = Named(new QWidget(PreviewPanel), "OutputPreviewPanel");
    OutputImage = PreviewView(OutputPreviewPanel, "OutputImage");
    OriginalImage->SetScale(TImageScale::FitInside);

    OriginalToolPanel = Named(new QWidget(PreviewPanel), "OriginalToolPanel");
    chkShowCroppingArea = CheckBox(OriginalToolPanel, "chkShowCroppingArea",
                                   QStringLiteral("Show Cropping Area"), true);
    OutputToolPanel = Named(new QWidget(PreviewPanel), "OutputToolPanel");
    chkOutputActualSize = CheckBox(OutputToolPanel, "chkOutputActualSize",
                                   QStringLiteral("Show as Actual Size"), false);
    for (auto [panel, box] :
         {std::pair<QWidget*, QCheckBox*>{OriginalToolPanel, chkShowCroppingArea},
          {OutputToolPanel, chkOutputActualSize}}) {
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(2, 3, 2, 0);
        row->addWidget(box);
        row->addStretch(1);
    }
    // The panel is a plain QWidget, so its resizing is watched from here; eventFilter then places
    // the previews anew.
    PreviewPanel->installEventFilter(this);
    // Uses clicked and not toggled, so that setting the box from code does not run the handler.
    connect(chkShowCroppingArea, &QCheckBox::clicked, this,
            &TAdvanceForm::chkShowCroppingAreaClick);
    connect(chkOutputActualSize, &QCheckBox::clicked, this,
            &TAdvanceForm::chkOutputActualSizeClick);
    return PreviewPanel;
}

QWidget* TAdvanceForm::CreatePlaybackRow() {
    auto* row = new QWidget(this);
    btnPlayPause = Button(row, "btnPlayPause", QStringLiteral("Play"));
    btnPlayPause->setMinimumWidth(80);
    btnMute = Named(new QToolButton(row), "btnMute");
    btnMute->setAutoRaise(true);
    tbVolume = Named(new QSlider(Qt::Horizontal, row), "tbVolume");
    // Range and value are set before valueChanged is connected below, so tbVolumeChange does not
    // run during construction.
    tbVolume->setRange(0, 100);
    tbVolume->setValue(100);
    tbVolume->setToolTip(QStringLiteral("Volume"));
    tbVolume->setAccessibleName(QStringLiteral("Volume"));
    tbVolume->setFixedWidth(100);
    lblTime = Named(new QLabel(QStringLiteral("00:00:00 / 00:00:00"), row), "lblTime");
    chkShowOriginal = CheckBox(row, "chkShowOriginal", QStringLiteral("Show Original Video"), true);
    chkShowOutput = CheckBox(row, "chkShowOutput", QStringLiteral("Show Output Video"), true);
    // Must follow the creation of the mute button, whose look it sets.
    SetMuteLook();

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kPreviewGap, 0, kPreviewGap, 0);
    layout->setSpacing(6);
    layout->addWidget(btnPlayPause);
    layout->addSpacing(8);
    layout->addWidget(btnMute);
    layout->addWidget(tbVolume);
    layout->addSpacing(12);
    layout->addWidget(lblTime);
    layout->addStretch(1);
    layout->addWidget(chkShowOriginal);
    layout->addSpacing(8);
    layout->addWidget(chkShowOutput);

    connect(btnPlayPause, &QPushButton::clicked, this, &TAdvanceForm::btnPlayPauseClick);
    connect(btnMute, &QToolButton::clicked, this, &TAdvanceForm::btnMuteClick);
    connect(tbVolume, &QSlider::valueChanged, this, &TAdvanceForm::tbVolumeChange);
    connect(chkShowOriginal, &QCheckBox::clicked, this, &TAdvanceForm::chkShowOriginalClick);
    connect(chkShowOutput, &QCheckBox::clicked, this, &TAdvanceForm::chkShowOutputClick);
    return row;
}

QWidget* TAdvanceForm::CreateZoomCropPage() {
    // Made without a parent; addTab in the constructor gives the page to the tab control.
    auto* page = Named(new QWidget, "ZoomCropTabSheet");
    auto* zoomLabel = new QLabel(QStringLiteral("Zoom"), page);
    cbZoom = Named(new QComboBox(page), "cbZoom");
    cbZoom->addItem(QStringLiteral("Keep Original"));  // until a task is loaded
    zoomLabel->setBuddy(cbZoom);
    cbZoom->setMinimumWidth(160);
    // Items in the order of TDeinterlace's values.
    auto* deinterlaceLabel = new QLabel(QStringLiteral("Deinterlace"), page);
    cbDeinterlace = Named(new QComboBox(page), "cbDeinterlace");
    cbDeinterlace->addItems({QStringLiteral("Auto"), QStringLiteral("On"), QStringLiteral("Off")});
    cbDeinterlace->setAccessibleName(deinterlaceLabel->text());
    cbDeinterlace->setToolTip(QStringLiteral(
        "Auto makes interlaced sources progressive and leaves the others as they are"));
    deinterlaceLabel->setBuddy(cbDeinterlace);

    auto* cropLabel = new QLabel(QStringLiteral("Crop"), page);
    cropLabel->setProperty("skin", QStringLiteral("Heading"));
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(6);
    edtCropLeft = NumberBox(page, "edtCropLeft", QStringLiteral("Left"), boxes);
    boxes->addSpacing(10);
    edtCropTop = NumberBox(page, "edtCropTop", QStringLiteral("Top"), boxes);
    boxes->addSpacing(10);
    edtCropRight = NumberBox(page, "edtCropRight", QStringLiteral("Right"), boxes);
    boxes->addSpacing(10);
    edtCropBottom = NumberBox(page, "edtCropBottom", QStringLiteral("Bottom"), boxes);
    boxes->addSpacing(16);
    btnAutoCrop = Button(page, "btnAutoCrop", QStringLiteral("Auto Crop"));
    btnResetCrop = Button(page, "btnResetCrop", QStringLiteral("Reset"));
    boxes->addWidget(btnAutoCrop);
    boxes->addWidget(btnResetCrop);
    boxes->addStretch(1);
    // The four boxes share one handler, so a change to any of them is treated alike. Their range
    // is set before they are connected, and at 0 to 0 they accept no crop until real limits are
    // set.
    for (QSpinBox* box : {edtCropLeft, edtCropTop, edtCropRight, edtCropBottom}) {
        box->setRange(0, 0);
        box->setMinimumWidth(70);
        connect(box, &QSpinBox::valueChanged, this, &TAdvanceForm::edtCropLeftChange);
    }

    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(zoomLabel);
    zoomRow->addWidget(cbZoom);
    zoomRow->addSpacing(24);
    zoomRow->addWidget(deinterlaceLabel);
    zoomRow->addWidget(cbDeinterlace);
    zoomRow->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->setSpacing(kRowSpacing);
    layout->addLayout(zoomRow);
    layout->addWidget(cropLabel);
    layout->addLayout(boxes);
    layout->addStretch(1);

    // Connected after "Keep Original" was added: the first item put into an empty box becomes the
    // current one and would already call cbZoomChange.
    connect(cbZoom, &QComboBox::currentIndexChanged, this, &TAdvanceForm::cbZoomChange);
    connect(btnAutoCrop, &QPushButton::clicked, this, &TAdvanceForm::btnAutoCropClick);
    connect(btnResetCrop, &QPushButton::clicked, this, &TAdvanceForm::btnResetCropClick);
    return page;
}

QWidget* TAdvanceForm::CreateSplitPage() {
    auto* page = Named(new QWidget, "SplitTabSheet");
    auto* modeLabel = new QLabel(QStringLiteral("Split Mode:"), page);
    cbSplitMode = Named(new QComboBox(page), "cbSplitMode");
    // The index stands for a TSplitMode value, as SetPageHeights compares it with
    // TSplitMode::BySize, so the items must keep the order of that enum.
    cbSplitMode->addItems({QStringLiteral("Split Manually"), QStringLiteral("Split By Time"),
                           QStringLiteral("Split By Size")});
    modeLabel->setBuddy(cbSplitMode);

    SplitManualPanel = Named(new QWidget(page), "SplitManualPanel");
    btnAddSegment = Button(SplitManualPanel, "btnAddSegment", QStringLiteral("Add Segment"));
    btnMoveUp = Button(SplitManualPanel, "btnMoveUp", QStringLiteral("Move Up"));
    btnMoveDown = Button(SplitManualPanel, "btnMoveDown", QStringLiteral("Move Down"));
    chkWholeOne = CheckBox(SplitManualPanel, "chkWholeOne",
                           QStringLiteral("Output Segments as Whole One"), false);
    auto* manual = new QHBoxLayout(SplitManualPanel);
    manual->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{btnAddSegment, btnMoveUp, btnMoveDown})
        manual->addWidget(w);
    manual->addSpacing(12);
    manual->addWidget(chkWholeOne);
    manual->addStretch(1);

    SplitByTimePanel = Named(new QWidget(page), "SplitByTimePanel");
    auto* byTime = new QHBoxLayout(SplitByTimePanel);
    byTime->setContentsMargins(0, 0, 0, 0);
    edtSplitTime = NumberBox(SplitByTimePanel, "edtSplitTime",
                             QStringLiteral("Limit Each Segment to "), byTime);
    // The lower limit of 1 rules out segments of no length; the upper one still fits into a 32-bit
    // int.
    edtSplitTime->setRange(1, 1000000000);
    // A length is taken once it is typed, not at each key: the rows are made of it, or it is
    // refused.
    edtSplitTime->setKeyboardTracking(false);
    edtSplitTime->setMinimumWidth(90);
    byTime->addWidget(new QLabel(QStringLiteral("Seconds"), SplitByTimePanel));
    btnAverage = Button(SplitByTimePanel, "btnAverage", QStringLiteral("Average "));
    byTime->addSpacing(12);
    byTime->addWidget(btnAverage);
    byTime->addStretch(1);

    SplitBySizePanel = Named(new QWidget(page), "SplitBySizePanel");
    auto* bySize = new QHBoxLayout(SplitBySizePanel);
    bySize->setContentsMargins(0, 0, 0, 0);
    edtSplitSize = NumberBox(SplitBySizePanel, "edtSplitSize",
                             QStringLiteral("Limit Each Segment to "), bySize);
    // Keyboard tracking stays on here, unlike in the time box: typing 700 calls edtSplitSizeChange
    // with 7, 70 and 700.
    edtSplitSize->setRange(1, 1000000);
    edtSplitSize->setMinimumWidth(90);
    bySize->addWidget(new QLabel(QStringLiteral("MB"), SplitBySizePanel));
    bySize->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(modeLabel);
    top->addWidget(cbSplitMode);
    top->addSpacing(12);
    // The three mode panels share this row with equal stretch. A hidden widget takes no room in a
    // layout, so a panel shown alone gets the whole width.
    top->addWidget(SplitManualPanel, 1);
    top->addWidget(SplitByTimePanel, 1);
    top->addWidget(SplitBySizePanel, 1);

    SplitFramesScrollBox = Named(new QScrollArea(page), "SplitFramesScrollBox");
    // The list follows the width of the area and scrolls sideways only when the area is narrower
    // than the minimum width set below.
    SplitFramesScrollBox->setWidgetResizable(true);
    SplitFramesScrollBox->setAccessibleName(QStringLiteral("Segments"));
    SplitFramesScrollBox->verticalScrollBar()->setObjectName(
        QStringLiteral("SplitFramesScrollBar"));
    SplitFramesScrollBox->verticalScrollBar()->setAccessibleName(
        QStringLiteral("Segments Scroll Bar"));
    SplitFramesScrollBox->horizontalScrollBar()->setAccessibleName(
        QStringLiteral("Segments Side Scroll Bar"));
    SplitFramesList = Named(new QWidget, "SplitFramesList");
    SplitFramesLayout = new QVBoxLayout(SplitFramesList);
    SplitFramesLayout->setContentsMargins(0, 0, 0, 0);
    SplitFramesLayout->setSpacing(0);
    // Keeps a few rows together at the top instead of spreading them over the height of the area.
    SplitFramesLayout->setAlignment(Qt::AlignTop);
    SplitFramesList->setMinimumWidth(TSplitItemFrame::kMinimumWidth);
    // The scroll area takes ownership of the list. The list's layout has to be in place before
    // this call, because a layout given to it later would leave it invisible.
    SplitFramesScrollBox->setWidget(SplitFramesList);

    SummaryPanel = Named(new QWidget(page), "SummaryPanel");
    lblClipsInfo = Named(new QLabel(SummaryPanel), "lblClipsInfo");
    auto* summary = new QHBoxLayout(SummaryPanel);
    summary->setContentsMargins(2, 0, 2, 0);
    summary->addWidget(lblClipsInfo);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 6, 8, 2);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(SplitFramesScrollBox, 1);
    layout->addWidget(SummaryPanel);

    // Connected after the items and ranges were set, so filling the page does not call the
    // handlers.
    connect(cbSplitMode, &QComboBox::currentIndexChanged, this, &TAdvanceForm::cbSplitModeChange);
    connect(edtSplitTime, &QSpinBox::valueChanged, this, &TAdvanceForm::edtSplitTimeChange);
    connect(edtSplitSize, &QSpinBox::valueChanged, this, &TAdvanceForm::edtSplitSizeChange);
    connect(btnAverage, &QPushButton::clicked, this, &TAdvanceForm::btnAverageClick);
    connect(btnAddSegment, &QPushButton::clicked, this, &TAdvanceForm::btnAddSegmentClick);
    connect(btnMoveUp, &QPushButton::clicked, this, &TAdvanceForm::btnMoveUpClick);
    connect(btnMoveDown, &QPushButton::clicked, this, &TAdvanceForm::btnMoveDownClick);
    return page;
}

void TAdvanceForm::SetOverrideSize(QSize size) {
    overrideSize_ = size;
    // The title is brought up to date at once, as nothing else here would refresh it after the
    // size changes.
    UpdateOutputTitle();
}

void TAdvanceForm::HideSplitPage() {
    // The tab is hidden and not removed: the page and its widgets live on, and code that reads
    // them, such as SetPageHeights, keeps working. The index is -1 if the page is not in the
    // control.
    const int index = SettingsPageControl->indexOf(SplitTabSheet);
    if (index >= 0)
        SettingsPageControl->setTabVisible(index, false);
}

void TAdvanceForm::SetVolume(int volume) {
    // Goes through the slider, so a new value reaches tbVolumeChange just as when the user drags
    // it. Setting the value it already has raises no signal.
    tbVolume->setValue(volume);
}

bool TAdvanceForm::eventFilter(QObject* watched, QEvent* event) {
    // The resize event arrives when the panel already has its new size, so LayoutPreviews can read
    // width() and height() from it.
    if (watched == PreviewPanel && event->type() == QEvent::Resize)
        LayoutPreviews();
    // The event is passed on and not swallowed, so the panel still handles its own resizing.
    return TBaseForm::eventFilter(watched, event);
}

void TAdvanceForm::LayoutPreviews() {
    // The check boxes decide what is shown, not the present visibility of the panels, which is
    // only set further down.
    const bool showOriginal = chkShowOriginal->isChecked(), showOutput = chkShowOutput->isChecked();
    const TPreviewPlaces places =
        PlacePreviews(PreviewPanel->width(), PreviewPanel->height(), showOriginal, showOutput);
    // Holds back painting until all parts have moved, so that no half-finished arrangement is
    // seen. It is switched on again in the last line, so a return added in between would leave the
    // panel frozen.
    PreviewPanel->setUpdatesEnabled(false);
    // A title wider than its preview spreads over the gap beside it rather than being cut.
    const int column = PreviewPanel->width() / ((showOriginal && showOutput) ? 2 : 1);
    auto place = [column](const QRect& r, QLabel* title, QWidget* preview, QWidget* tools) {
        // At least as wide as the preview, at most as wide as the column unless the preview is
        // wider. In a panel of 800 with both previews shown the column is 400: over a preview of
        // 300, a title needing 350 gets 350, one needing 450 gets 400, and one needing 120 gets
        // 300.
        const int width = std::max(r.width(), std::min(title->sizeHint().width(), column));
        // The title is centred on the preview and stands directly above it, so the rectangle from
        // PlacePreviews has to leave kPreviewTitleHeight free at its top.
        title->setGeometry(r.center().x() - width / 2, r.top() - kPreviewTitleHeight, width,
                           kPreviewTitleHeight);
        preview->setGeometry(r);
        tools->setGeometry(r.left(), r.bottom(), r.width(), kToolPanelHeight);
    };
    // A side that is switched off keeps its old geometry, since only its visibility changes below;
    // OriginalPlace and OutputPlace therefore test visibility before they return a rectangle.
    if (showOriginal)
        place(places.Original, lblOriginalTitle, OriginalPreviewPanel, OriginalToolPanel);
    if (showOutput)
        place(places.Output, lblOutputTitle, OutputPreviewPanel, OutputToolPanel);
    // The cast gives the list one element type; a QLabel pointer beside QWidget pointers would not
    // compile.
    for (QWidget* w :
         {static_cast<QWidget*>(lblOriginalTitle), OriginalPreviewPanel, OriginalToolPanel})
        w->setVisible(showOriginal);
    for (QWidget* w : {static_cast<QWidget*>(lblOutputTitle), OutputPreviewPanel, OutputToolPanel})
        w->setVisible(showOutput);
    PreviewPanel->setUpdatesEnabled(true);
}

QRect TAdvanceForm::OriginalPlace() const {
    // Asks whether the panel would show if PreviewPanel did, which also answers correctly before
    // the window is on screen, when isVisible() would be false. The rectangle is in PreviewPanel's
    // coordinates, and an empty one means the original is switched off.
    return OriginalPreviewPanel->isVisibleTo(PreviewPanel) ? OriginalPreviewPanel->geometry()
                                                           : QRect();
}

QRect TAdvanceForm::OutputPlace() const {
    return OutputPreviewPanel->isVisibleTo(PreviewPanel) ? OutputPreviewPanel->geometry() : QRect();
}

void TAdvanceForm::SetPageHeights() {
    // Split manually or by time makes the tab control 300 high with a summary of 25; split by size
    // and the zoom page give 150 and 43. The difference in height goes to or comes from the
    // preview area, whose resize then runs LayoutPreviews through the event filter.
    const bool split = SettingsPageControl->currentWidget() == SplitTabSheet &&
                       cbSplitMode->currentIndex() != static_cast<int>(TSplitMode::BySize);
    SettingsPageControl->setFixedHeight(split ? 300 : 150);
    SummaryPanel->setFixedHeight(split ? 25 : 43);
}

void TAdvanceForm::SettingsPageControlChange() {
    SetPageHeights();
}

void TAdvanceForm::showEvent(QShowEvent* event) {
    TBaseForm::showEvent(event);
    // Places the previews for the size the window is shown with, before the delayed start below.
    LayoutPreviews();
    // Nothing is started without a task or after Release(). Starting a timer that is already
    // running begins its wait anew, so two showings in quick succession still give one call.
    if (task_ && !released_)
        RunOnceTimer->start();
}

// QDialog's accept() and reject() both lead here, so the place is saved and the window released
// whichever way it ends. The place is read first, while the window is still on screen, and
// Release() runs before the base class ends the dialog, so a caller waiting for the result gets it
// after the release.
void TAdvanceForm::done(int result) {
    // Where the user left it is where it opens next time; nothing to say if that is lost.
    static_cast<void>(SaveWindowPlace(*this, kPlaceName));
    Release();
    TBaseForm::done(result);
}

}  // namespace reelcast

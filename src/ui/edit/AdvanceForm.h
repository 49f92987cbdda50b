#pragma once

#include <QSize>
#include <memory>
#include <optional>
#include <vector>

#include "backends/FrameGeometry.h"
#include "ui/base/BaseForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace reelcast {

class TConvertTaskBase;
class TImageView;
class TOriginalPreviewHelper;
class TOutputPreviewHelper;
class TPlayback;
class TVideoPreviewHelper;
class TSplitItemFrame;

// "Advance Video Edit": crop, zoom and segments of one task, with the source and the converted
// picture side by side while the file plays. The task is written only by OK.
class TAdvanceForm : public TBaseForm {
    Q_OBJECT
  public:
    explicit TAdvanceForm(QWidget* parent = nullptr);
    ~TAdvanceForm() override;

    void Load(TConvertTaskBase* task);
    // The output size to preview with in place of the profile's (every item of a merge previews
    // at one size).
    void SetOverrideSize(QSize size);
    // Merges are not split item by item.
    void HideSplitPage();
    void SetVolume(int volume);

    // The rows of the Split page in list order; the window owns them.
    const std::vector<TSplitItemFrame*>& Frames() const { return frames_; }
    TSplitItemFrame* SelectedFrame() const { return selected_; }
    TOriginalPreviewHelper* OriginalPreview() const { return original_.get(); }
    TOutputPreviewHelper* OutputPreview() const { return output_.get(); }
    // The source playing in the previews; null until the first playback.
    TPlayback* Playback() const { return playback_.get(); }
    // Where the previews, their titles and tool panels stand now.
    QRect OriginalPlace() const;
    QRect OutputPlace() const;

    // Events.
    void btnPlayPauseClick();
    void TrackBarChange();
    void PreviewTimerTimer();
    void RunOnceTimerTimer();
    void btnMuteClick();
    void tbVolumeChange();
    void chkShowOriginalClick();
    void chkShowOutputClick();
    void chkShowCroppingAreaClick();
    void chkOutputActualSizeClick();
    void cbZoomChange();
    void edtCropLeftChange();
    void btnAutoCropClick();
    void btnResetCropClick();
    void SettingsPageControlChange();
    void cbSplitModeChange();
    void edtSplitTimeChange();
    void edtSplitSizeChange();
    void btnAverageClick();
    void btnAddSegmentClick();
    void btnMoveUpClick();
    void btnMoveDownClick();
    void FreeSplitItemFrameTimerTimer();
    void btnOKClick();
    void btnCancelClick();

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* CreatePreviewArea();
    QWidget* CreatePlaybackRow();
    QWidget* CreateZoomCropPage();
    QWidget* CreateSplitPage();
    void LayoutPreviews();
    void ShowPreview(bool original, bool shown);
    void MakePreviews();
    // Plays the task's source from the start in both previews; false when it will not play.
    [[nodiscard]] bool StartPlayback();
    void StopPlayback();
    // The previews made so far.
    std::vector<TVideoPreviewHelper*> Previews() const;
    void UpdatePlayButton();
    void SetMuteLook();
    double Duration() const;
    QSize OutputSize() const;
    TEdges CropBoxes() const;
    void SetCropBoxes(const TEdges& crop);
    void CropChanged(const TEdges& crop);
    void ApplyCrop(const TEdges& crop);
    void UpdateOutputTitle();
    void SetPageHeights();
    void ShowModePanel();
    void GenerateByTime(int seconds);
    // Why the split time cannot be taken, in the engine's words; empty when it can.
    QString SplitTimeProblem(int seconds) const;
    // Crop, zoom and split as the window shows them.
    void WriteInto(TConvertTaskBase& task) const;
    TSplitItemFrame* AddFrame(double start, double end);
    void FreeFrames();
    void SegmentRemoved(TSplitItemFrame* frame);
    void SegmentSelected(TSplitItemFrame* frame);
    void SeekTo(double seconds);
    void Renumber();
    void UpdateSummary();
    void Release();

    // Preview area.
    QWidget* PreviewPanel;
    QLabel* lblOriginalTitle;
    QWidget* OriginalPreviewPanel;
    TImageView* OriginalImage;
    QWidget* OriginalToolPanel;
    QCheckBox* chkShowCroppingArea;
    QLabel* lblOutputTitle;
    QWidget* OutputPreviewPanel;
    TImageView* OutputImage;
    QWidget* OutputToolPanel;
    QCheckBox* chkOutputActualSize;
    QSlider* TrackBar;
    QPushButton* btnPlayPause;
    QToolButton* btnMute;
    QSlider* tbVolume;
    QLabel* lblTime;
    QCheckBox* chkShowOriginal;
    QCheckBox* chkShowOutput;
    // Pages.
    QTabWidget* SettingsPageControl;
    QWidget* ZoomCropTabSheet;
    QWidget* SplitTabSheet;
    QComboBox* cbZoom;
    QComboBox* cbDeinterlace;
    QSpinBox* edtCropLeft;
    QSpinBox* edtCropTop;
    QSpinBox* edtCropRight;
    QSpinBox* edtCropBottom;
    QPushButton* btnAutoCrop;
    QPushButton* btnResetCrop;
    QComboBox* cbSplitMode;
    QWidget* SplitManualPanel;
    QPushButton* btnAddSegment;
    QPushButton* btnMoveUp;
    QPushButton* btnMoveDown;
    QCheckBox* chkWholeOne;
    QWidget* SplitByTimePanel;
    QSpinBox* edtSplitTime;
    QPushButton* btnAverage;
    QWidget* SplitBySizePanel;
    QSpinBox* edtSplitSize;
    QScrollArea* SplitFramesScrollBox;
    QWidget* SplitFramesList;
    QVBoxLayout* SplitFramesLayout;
    QWidget* SummaryPanel;
    QLabel* lblClipsInfo;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QTimer* PreviewTimer;
    QTimer* RunOnceTimer;
    QTimer* FreeSplitItemFrameTimer;

    TConvertTaskBase* task_ = nullptr;
    int sourceWidth_ = 0, sourceHeight_ = 0;
    TRatio sourceAspect_;
    std::optional<QSize> overrideSize_;
    // Made with the first playback.
    std::unique_ptr<TOriginalPreviewHelper> original_;
    std::unique_ptr<TOutputPreviewHelper> output_;
    // The task's source, made afresh for each playback from the start.
    std::unique_ptr<TPlayback> playback_;
    std::vector<TSplitItemFrame*> frames_;
    TSplitItemFrame* selected_ = nullptr;
    std::vector<TSplitItemFrame*> removed_;  // freed by the timer, after their own handlers
    int acceptedSplitTime_ = 1;  // the last split time taken, given back when one is refused
    bool muted_ = false;
    bool released_ = false;
};

}  // namespace reelcast

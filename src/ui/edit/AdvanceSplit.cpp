// The edit window's Split page: the segment rows, the three modes, the summary, and OK writing
// everything back into the task.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/ProductInfo.h"
#include "core/ShellHelpers.h"
#include "engine/ConvertTask.h"
#include "ui/edit/AdvanceForm.h"
#include "ui/edit/EditTimes.h"
#include "ui/edit/InputQueryForm.h"
#include "ui/edit/SplitItemFrame.h"
#include "ui/preview/OriginalPreviewHelper.h"
#include "ui/preview/OutputPreviewHelper.h"

namespace reelcast {

namespace {

TSplitMode ModeOf(const QComboBox* box) {
    return static_cast<TSplitMode>(std::clamp(box->currentIndex(), 0, 2));
}

}  // namespace

TSplitItemFrame* TAdvanceForm::AddFrame(double start, double end) {
    auto* frame =
        new TSplitItemFrame(SplitFramesList, Duration(), static_cast<int>(frames_.size()));
    frame->SetPoints(start, end);
    frame->SetHandlers([this](TSplitItemFrame* f) { SegmentRemoved(f); },
                       [this](double seconds) { SeekTo(seconds); },
                       [this](TSplitItemFrame* f) { SegmentSelected(f); });
    connect(frame, &TSplitItemFrame::DurationChanged, this, &TAdvanceForm::UpdateSummary);
    SplitFramesLayout->addWidget(frame);
    frames_.push_back(frame);
    frame->Select(true);
    return frame;
}

void TAdvanceForm::FreeFrames() {
    selected_ = nullptr;
    for (TSplitItemFrame* frame : frames_)
        delete frame;  // a child of the list: it leaves it
    frames_.clear();
}

void TAdvanceForm::FreeSplitItemFrameTimerTimer() {
    for (TSplitItemFrame* frame : removed_)
        delete frame;
    removed_.clear();
}

void TAdvanceForm::SegmentSelected(TSplitItemFrame* frame) {
    if (selected_ && selected_ != frame)
        selected_->Select(false);
    selected_ = frame;
    UpdateSummary();
}

void TAdvanceForm::SegmentRemoved(TSplitItemFrame* frame) {
    const auto it = std::find(frames_.begin(), frames_.end(), frame);
    if (it == frames_.end())
        return;
    const size_t position = static_cast<size_t>(it - frames_.begin());
    frames_.erase(it);
    SplitFramesLayout->removeWidget(frame);
    frame->SetHandlers({}, {}, {});
    disconnect(frame, nullptr, this, nullptr);
    // The frame's click handler is still running: it goes once that has returned.
    removed_.push_back(frame);
    FreeSplitItemFrameTimer->start();
    const bool wasSelected = frame == selected_;
    if (wasSelected)
        selected_ = nullptr;
    Renumber();
    if (wasSelected && !frames_.empty())
        frames_[std::min(position, frames_.size() - 1)]->Select(true);
    UpdateSummary();
}

void TAdvanceForm::SeekTo(double seconds) {
    if (!task_ || released_)
        return;
    TrackBar->setValue(Hundredths(seconds));  // seeks as a move of the bar does
}

void TAdvanceForm::Renumber() {
    for (size_t i = 0; i < frames_.size(); ++i)
        frames_[i]->SetIndex(static_cast<int>(i));
}

void TAdvanceForm::ShowModePanel() {
    const TSplitMode mode = ModeOf(cbSplitMode);
    SplitManualPanel->setVisible(mode == TSplitMode::Manual);
    SplitByTimePanel->setVisible(mode == TSplitMode::ByTime);
    SplitBySizePanel->setVisible(mode == TSplitMode::BySize);
    SplitFramesScrollBox->setVisible(mode != TSplitMode::BySize);
}

void TAdvanceForm::cbSplitModeChange() {
    setUpdatesEnabled(false);
    FreeFrames();
    ShowModePanel();
    if (ModeOf(cbSplitMode) == TSplitMode::ByTime)
        GenerateByTime(edtSplitTime->value());
    SetPageHeights();
    UpdateSummary();
    setUpdatesEnabled(true);
}

void TAdvanceForm::GenerateByTime(int seconds) {
    MyCursor busy;
    FreeFrames();
    const double duration = Duration();
    if (seconds >= 1 && std::isfinite(duration) && duration / seconds <= kMostSegments) {
        TSplitInfo pieces(nullptr);
        pieces.SplitByTime(duration, seconds);
        const size_t count = std::min<size_t>(pieces.Segments.size(), kMostSegments);
        for (size_t i = 0; i < count; ++i)
            AddFrame(pieces.Segments[i]->StartTime, pieces.Segments[i]->EndTime);
    }
    UpdateSummary();
}

void TAdvanceForm::edtSplitTimeChange() {
    if (ModeOf(cbSplitMode) == TSplitMode::ByTime)
        GenerateByTime(edtSplitTime->value());
}

void TAdvanceForm::edtSplitSizeChange() {
    UpdateSummary();
}

void TAdvanceForm::btnAverageClick() {
    QString text = QStringLiteral("2");
    if (!InputQuery(this, QStringLiteral("Split By Clip Number"),
                    QStringLiteral("Input Clip Number"), text))
        return;
    bool ok = false;
    const int clips = text.trimmed().toInt(&ok, 10);
    // No clips, or more than the list holds, cannot be cut.
    if (!ok || clips < 1 || clips > kMostSegments) {
        ShowMessageBox(QStringLiteral("Invaild Input!"), ProductInfo().ApplicationName,
                       mb::IconInformation);
        return;
    }
    const double length = std::ceil(Duration() / clips);
    const QSignalBlocker block(edtSplitTime);
    edtSplitTime->setValue(static_cast<int>(std::clamp(length, 1.0, 1e9)));
    GenerateByTime(edtSplitTime->value());
}

void TAdvanceForm::btnAddSegmentClick() {
    if (!task_)
        return;
    TSplitItemFrame* frame = AddFrame(-1, -1);
    UpdateSummary();
    SplitFramesList->adjustSize();
    SplitFramesScrollBox->ensureWidgetVisible(frame, 0, 0);
}

void TAdvanceForm::btnMoveUpClick() {
    const auto it = std::find(frames_.begin(), frames_.end(), selected_);
    if (it == frames_.end() || it == frames_.begin())
        return;
    const int at = static_cast<int>(it - frames_.begin());
    std::iter_swap(it, it - 1);
    SplitFramesLayout->removeWidget(selected_);
    SplitFramesLayout->insertWidget(at - 1, selected_);
    Renumber();
    UpdateSummary();
}

void TAdvanceForm::btnMoveDownClick() {
    const auto it = std::find(frames_.begin(), frames_.end(), selected_);
    if (it == frames_.end() || it + 1 == frames_.end())
        return;
    const int at = static_cast<int>(it - frames_.begin());
    std::iter_swap(it, it + 1);
    SplitFramesLayout->removeWidget(selected_);
    SplitFramesLayout->insertWidget(at + 1, selected_);
    Renumber();
    UpdateSummary();
}

void TAdvanceForm::UpdateSummary() {
    const double duration = Duration();
    double total = 0;
    for (const TSplitItemFrame* frame : frames_)
        total += frame->ShownDuration();
    unsigned count = static_cast<unsigned>(frames_.size());
    if (frames_.empty()) {
        count = 1;
        total = duration;
    }
    const QString length = TimeText(total);
    switch (ModeOf(cbSplitMode)) {
        case TSplitMode::Manual:
            lblClipsInfo->setText(
                QString::asprintf("Split By Manual, %u Segments(Total), Duration:", count) +
                length);
            break;
        case TSplitMode::ByTime:
            lblClipsInfo->setText(
                QString::asprintf("Limit Each Segment to %u seconds, %u Segments(Total), Duration:",
                                  static_cast<unsigned>(edtSplitTime->value()), count) +
                length);
            break;
        case TSplitMode::BySize:
            lblClipsInfo->setText(QString::asprintf("Limit Each Segment to %d MBytes, Duration:",
                                                    edtSplitSize->value()) +
                                  length);
            break;
    }
    const auto it = std::find(frames_.begin(), frames_.end(), selected_);
    const bool any = it != frames_.end();
    btnMoveUp->setEnabled(any && it != frames_.begin());
    btnMoveDown->setEnabled(any && it + 1 != frames_.end());
}

void TAdvanceForm::btnOKClick() {
    if (task_) {
        for (TVideoPreviewHelper* helper : Previews())
            helper->Enabled = false;
        StopPlayback();
        task_->Crop = CropBoxes();
        task_->ZoomMode = static_cast<TZoomMode>(std::max(cbZoom->currentIndex(), 0));
        TSplitInfo& split = task_->SplitInfo;
        split.SplitMode = ModeOf(cbSplitMode);
        split.ClearSegments();
        if (split.SplitMode != TSplitMode::BySize)
            for (const TSplitItemFrame* frame : frames_)
                split.Segments.push_back(std::make_unique<TSplitSegment>(
                    TSplitSegment{true, frame->Start(), frame->End()}));
        split.SplitTime = edtSplitTime->value();
        split.SplitSizeMB = edtSplitSize->value();
        split.WholeOne = split.SplitMode == TSplitMode::Manual && chkWholeOne->isChecked();
    }
    accept();
}

void TAdvanceForm::btnCancelClick() {
    reject();
}

}  // namespace reelcast

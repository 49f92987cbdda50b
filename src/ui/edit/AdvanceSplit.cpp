// The edit window's Split page: the segment rows, the three modes, the summary, and OK writing
// everything back into the task.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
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
#include "engine/TaskFactory.h"
#include "engine/TaskLimits.h"
#include "ui/edit/AdvanceForm.h"
#include "ui/edit/EditTimes.h"
#include "ui/edit/InputQueryForm.h"
#include "ui/edit/SplitItemFrame.h"
#include "ui/preview/OriginalPreviewHelper.h"
#include "ui/preview/OutputPreviewHelper.h"

namespace reelcast {

namespace {

// Index -1, a box with nothing chosen, becomes 0 and anything above 2 becomes 2, so the cast
// yields one of the three modes. The items of the box must stand in the order of the TSplitMode
// values.
TSplitMode ModeOf(const QComboBox* box) {
    return static_cast<TSplitMode>(std::clamp(box->currentIndex(), 0, 2));
}

}  // namespace

// The index is taken before the row joins frames_, so the first row gets 0. Selecting comes last
// because it calls back into SegmentSelected, which deselects the row chosen before and runs
// UpdateSummary; that looks the selected row up in frames_ to set the move buttons.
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

// Deletes the rows at once, so it must not run from inside a handler of one of them;
// SegmentRemoved takes the delayed way instead. selected_ is cleared so that it does not point at
// a deleted row.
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

// Called by a row from its Select(true). The Select(false) sent to the old row does not call back,
// so this does not recurse.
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
    // The row lives on until the timer fires; without its handlers and connections it can no
    // longer reach the form in the meantime.
    frame->SetHandlers({}, {}, {});
    disconnect(frame, nullptr, this, nullptr);
    // The frame's click handler is still running: it goes once that has returned.
    removed_.push_back(frame);
    FreeSplitItemFrameTimer->start();
    const bool wasSelected = frame == selected_;
    if (wasSelected)
        selected_ = nullptr;
    Renumber();
    // The row that moved into the gap is selected, or else the new last one: with three rows,
    // removing position 0 selects the new row 0, and removing position 2 selects min(2, 1) = 1.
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

// A change of mode discards the rows with their points, so going from Manual to ByTime and back
// leaves an empty list. Painting is held off until the new rows and page heights are in place.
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

QString TAdvanceForm::SplitTimeProblem(int seconds) const {
    const double duration = Duration();
    return CheckSplitTime(seconds, std::isfinite(duration) && duration > 0 ? duration : -1)
        .Failure()
        .Why;
}

// Replaces the rows by pieces of the given length. The old rows go before the check, so a refused
// length leaves the list empty, which the summary counts as one whole segment.
void TAdvanceForm::GenerateByTime(int seconds) {
    MyCursor busy;
    FreeFrames();
    if (SplitTimeProblem(seconds).isEmpty()) {
        TSplitInfo pieces(nullptr);
        pieces.SplitByTime(Duration(), seconds);
        const size_t count = std::min<size_t>(pieces.Segments.size(), kMostPieces);
        for (size_t i = 0; i < count; ++i)
            AddFrame(pieces.Segments[i]->StartTime, pieces.Segments[i]->EndTime);
    }
    UpdateSummary();
}

void TAdvanceForm::edtSplitTimeChange() {
    const int seconds = edtSplitTime->value();
    if (const QString problem = SplitTimeProblem(seconds); !problem.isEmpty()) {
        {
            // Without the blocker, putting the old value back would enter this slot again.
            const QSignalBlocker block(edtSplitTime);
            edtSplitTime->setValue(acceptedSplitTime_);
        }
        ShowMessageBox(
            QStringLiteral("Invalid Split Time: %1. Previous value resumed.").arg(problem),
            ProductInfo().ApplicationName, mb::IconInformation);
        return;
    }
    acceptedSplitTime_ = seconds;
    if (ModeOf(cbSplitMode) == TSplitMode::ByTime)
        GenerateByTime(seconds);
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
    if (!ok || clips < 1) {
        ShowMessageBox(QStringLiteral("Invaild Input!"), ProductInfo().ApplicationName,
                       mb::IconInformation);
        return;
    }
    // Rounded up, so the pieces cover the source: 100 s in 3 clips gives 34 s. There can be fewer
    // pieces than asked for: 10 s in 6 clips gives 2 s, which fits five times. The upper bound
    // keeps a huge quotient within int.
    const int length = static_cast<int>(std::clamp(std::ceil(Duration() / clips), 1.0, 1e9));
    if (const QString problem = SplitTimeProblem(length); !problem.isEmpty()) {
        ShowMessageBox(QStringLiteral("Invalid Clip Number: %1.").arg(problem),
                       ProductInfo().ApplicationName, mb::IconInformation);
        return;
    }
    // With signals blocked, edtSplitTimeChange does not run, so the accepted value and the rows
    // are set here, and the rows are built once.
    const QSignalBlocker block(edtSplitTime);
    edtSplitTime->setValue(length);
    acceptedSplitTime_ = length;
    GenerateByTime(length);
}

void TAdvanceForm::btnAddSegmentClick() {
    if (!task_)
        return;
    if (const TResult check = CheckSegmentCount(frames_.size() + 1); !check) {
        ShowMessageBox(QStringLiteral("Cannot add a segment: %1.").arg(check.Failure().Why),
                       ProductInfo().ApplicationName, mb::IconInformation);
        return;
    }
    TSplitItemFrame* frame = AddFrame(-1, -1);
    UpdateSummary();
    // The list must have grown around the new row before the scroll box can bring it into view.
    SplitFramesList->adjustSize();
    SplitFramesScrollBox->ensureWidgetVisible(frame, 0, 0);
}

// frames_ and the layout must change together: frames_ gives the numbers and the order in which
// segments are written, the layout what the user sees. With nothing selected the search stops at
// end() and nothing moves.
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
    // Taking the row out shifts the following one back, so at + 1 lands behind it: B of A B C is
    // at 1, leaves A C, and goes in at 2.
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
    // No rows means the source is not cut: one segment of its full duration.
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

// Runs twice on OK, first on a clone and then on the task, so both runs must read the same values
// from the controls and rows.
void TAdvanceForm::WriteInto(TConvertTaskBase& task) const {
    task.Crop = CropBoxes();
    task.ZoomMode = static_cast<TZoomMode>(std::max(cbZoom->currentIndex(), 0));
    task.Deinterlace = static_cast<TDeinterlace>(std::max(cbDeinterlace->currentIndex(), 0));
    TSplitInfo& split = task.SplitInfo;
    split.SplitMode = ModeOf(cbSplitMode);
    // Cleared in each mode, so segments of an earlier edit do not remain when the mode is now
    // BySize.
    split.ClearSegments();
    if (split.SplitMode != TSplitMode::BySize)
        for (const TSplitItemFrame* frame : frames_)
            split.Segments.push_back(
                std::make_unique<TSplitSegment>(TSplitSegment{true, frame->Start(), frame->End()}));
    split.SplitTime = edtSplitTime->value();
    split.SplitSizeMB = edtSplitSize->value();
    split.WholeOne = split.SplitMode == TSplitMode::Manual && chkWholeOne->isChecked();
}

void TAdvanceForm::btnOKClick() {
    if (task_) {
        // What the window holds is checked as a new task is, before the task takes it.
        const std::unique_ptr<TConvertTaskBase> edited = task_->Clone();
        WriteInto(*edited);
        // The failures are listed in one message and the window stays open, with the task
        // untouched.
        if (const std::vector<TTaskCheck> checks = CheckTask(*edited); !checks.empty()) {
            const auto* video = dynamic_cast<const TVideoConvertTask*>(task_);
            const QString name = video ? QFileInfo(video->SourceFile).fileName() : QString();
            QStringList lines;
            for (const TTaskCheck& check : checks)
                lines << (name.isEmpty() ? check.Words : name + QStringLiteral(": ") + check.Words);
            ShowMessageBox(lines.join(u'\n'), ProductInfo().ApplicationName, mb::IconInformation);
            return;
        }
        // Previews are disabled and playback stopped before the task changes under them.
        for (TVideoPreviewHelper* helper : Previews())
            helper->Enabled = false;
        StopPlayback();
        WriteInto(*task_);
    }
    accept();
}

void TAdvanceForm::btnCancelClick() {
    reject();
}

}  // namespace reelcast

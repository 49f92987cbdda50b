// The preview area above the simple page.
#include <QVBoxLayout>

#include "ui/settingsframe/SettingsFrame.h"

namespace reelcast {

namespace {
constexpr int kPreviewPanelHeight = 283;
}

QWidget* TSettingsFrame::CreatePreviewPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PreviewPanel"));
    panel->setFixedHeight(kPreviewPanelHeight);
    return panel;
}

void TSettingsFrame::StartOrPausePreview() {}

void TSettingsFrame::StopPreview() {}

void TSettingsFrame::UpdatePreviewControls() {}

void TSettingsFrame::SetupPreviewForTask() {}

}  // namespace reelcast

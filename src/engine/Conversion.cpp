#include "engine/Conversion.h"

#include "engine/VideoConvertController.h"
#include "engine/VideoMergeController.h"

namespace reelcast {

TConversion::TConversion(const TConvertTaskBase& task, QObject* parent)
    : QObject(parent), task_(task.Clone()) {
    if (auto* merge = dynamic_cast<TVideoMergeTask*>(task_.get()))
        controller_ = std::make_unique<TVideoMergeController>(merge);
    else
        controller_ =
            std::make_unique<TVideoConvertController>(static_cast<TVideoConvertTask*>(task_.get()));
}

TConversion::~TConversion() {
    controller_->SetEventHandlers(nullptr, nullptr, nullptr, nullptr);
    if (running_)
        controller_->Stop();
    controller_.reset();  // before the task it reads
}

void TConversion::Start() {
    if (running_)
        return;
    controller_->SetEventHandlers(
        [this](int width, int height, int index, int pixelFormat) {
            emit Began(index, width, height, pixelFormat);
        },
        [this] { Ended(); },
        [this](const TEncodedPictures& encoded) {
            emit Encoded(encoded.Count, encoded.End);
            if (encoded.Latest)
                if (TSharedPicture copy = SharePicture(*encoded.Latest))
                    emit PictureEncoded(copy);
        },
        nullptr);
    running_ = true;
    if (!controller_->Start()) {
        // Nothing more comes from the controller: the end is told from the event loop all the
        // same.
        QMetaObject::invokeMethod(
            this, [this] { Ended(); }, Qt::QueuedConnection);
    }
}

void TConversion::Ended() {
    if (!running_)
        return;
    running_ = false;
    emit Finished(controller_->ResultCode(), controller_->LastFailure());
}

void TConversion::Stop() {
    if (running_)
        controller_->Stop();
}

void TConversion::Pause() {
    if (running_)
        controller_->Pause();
}

void TConversion::Resume() {
    if (running_)
        (void)controller_->Resume();
}

bool TConversion::Paused() {
    return running_ && controller_->IsPaused();
}

void TConversion::WantPicture() {
    controller_->WantEncodedPicture();
}

double TConversion::TotalSeconds() {
    return controller_->TotalSeconds();
}

double TConversion::ConvertedSeconds() {
    return controller_->ConvertedSeconds();
}

std::unique_ptr<TProcessInfoHelper> TConversion::CreateProcessInfo() {
    return std::make_unique<TProcessInfoHelper>([this] { return TotalSeconds(); },
                                                [this] { return ConvertedSeconds(); });
}

TConvertResult TConversion::Result() const {
    return controller_->ResultCode();
}

TFailure TConversion::Failure() const {
    return controller_->LastFailure();
}

}  // namespace reelcast

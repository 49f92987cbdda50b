#include "engine/Playback.h"

#include <cmath>

#include "engine/ConvertTask.h"
#include "engine/SourceDecoder.h"

namespace reelcast {

namespace {

// Runs f on context's (the main) thread from its event loop, also when called there; a destroyed
// context drops it.
template <typename F>
void Post(QObject* context, F f) {
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

}  // namespace

TPlayback::TPlayback(const TVideoConvertTask& source, QObject* parent)
    : QObject(parent), source_(source.CloneItem()) {}

// The decoder goes first: its threads call into this object.
TPlayback::~TPlayback() {
    // A decoder that will not stop goes all the same.
    if (decoder_)
        static_cast<void>(decoder_->Stop());
    decoder_.reset();
}

DecoderBase& TPlayback::Decoder() {
    if (!decoder_) {
        decoder_ = MakeDecoder(*source_);
        decoder_->SetCallbacks(
            [this](const DecodedStreamInfo* info) {
                const int w = info->Stream.Width, h = info->Stream.Height;
                const int format = info->Stream.PixelFormat;
                const TRatio aspect = info->Stream.Look.Aspect;
                Post(this, [this, w, h, format, aspect] {
                    aspect_ = aspect;
                    emit Began(w, h, format);
                });
                return true;
            },
            [this](double, double, Picture* picture) {
                // Pictures that come while one is still on its way are not shown.
                if (inFlight_.exchange(true))
                    return true;
                TSharedPicture copy = SharePicture(*picture);
                Post(this, [this, copy] {
                    inFlight_ = false;
                    if (!copy)
                        return;
                    latest_ = copy;
                    emit PictureDecoded(copy);
                });
                return true;
            },
            nullptr, [this] { Post(this, [this] { emit Ended(); }); });
    }
    return *decoder_;
}

bool TPlayback::Play() {
    if (decoder_) {
        const DecoderState state = decoder_->GetState();
        if (state == DecoderPreviewing || state == DecoderDecoding)
            return true;
        if (state == DecoderPaused) {
            if (std::trunc(Position()) == std::trunc(Duration()))
                (void)decoder_->SetPosition(0);  // paused at its end: again from the start
            return decoder_->StartPreview(0);
        }
    }
    // From the start, with a decoder of its own: one that has ended keeps nothing worth having.
    decoder_.reset();
    // Pictures reach the windows through the signals; no window is handed to the decoder.
    return Decoder().StartPreview(0);
}

void TPlayback::Pause() {
    if (decoder_)
        (void)decoder_->Pause();
}

void TPlayback::Stop() {
    if (decoder_)
        (void)decoder_->Stop();
}

bool TPlayback::Playing() {
    return decoder_ && decoder_->GetState() == DecoderPreviewing;
}

bool TPlayback::Paused() {
    return decoder_ && decoder_->GetState() == DecoderPaused;
}

bool TPlayback::Stopped() {
    if (!decoder_)
        return true;
    const DecoderState state = decoder_->GetState();
    return state == DecoderStopped || state == DecoderUnknown;
}

double TPlayback::Position() {
    double seconds = 0;
    if (decoder_ && !decoder_->GetPosition(&seconds))
        seconds = 0;
    return seconds;
}

void TPlayback::SetPosition(double seconds) {
    (void)Decoder().SetPosition(seconds);
}

void TPlayback::SetVolume(int percent) {
    if (decoder_)
        (void)decoder_->SetVolume(percent);
}

double TPlayback::Duration() const {
    return source_->SourceDuration();
}

}  // namespace reelcast

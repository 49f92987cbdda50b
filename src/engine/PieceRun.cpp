#include "engine/PieceRun.h"

#include <algorithm>

#include "TimeLimits.h"

namespace reelcast {

namespace {

// A picture at most this far before a boundary belongs after it: the decoders round times to the
// stream's time base the same way.
constexpr double kEdge = 1e-3;

struct PictureFree {
    void operator()(Picture* p) const { quillon_free_picture(p); }
};

}  // namespace

struct TPieceRun::THeld {
    double Start = 0, End = 0;
    std::unique_ptr<::Picture, PictureFree> Pic;  // a picture, or sound in Sound
    std::vector<uint8_t> Sound;
    int Track = 0;  // of the sound
};

TPieceRun::TPieceRun(PictureSink pictures, SoundSink sound, SwitchHandler next, int64_t heldLimit,
                     TrackSink tracks)
    : pictures_(std::move(pictures)),
      sound_(std::move(sound)),
      tracks_(std::move(tracks)),
      next_(std::move(next)),
      heldLimit_(heldLimit) {}

// Defined here because destroying held_ needs the full THeld type.
TPieceRun::~TPieceRun() = default;

void TPieceRun::Start(std::vector<double> boundaries, TOutputs outputs, bool video, bool audio,
                      int sampleRate, int channels) {
    Clear();
    boundaries_ = std::move(boundaries);
    outputs_ = outputs;
    video_ = video;
    // Without a sample rate sound cannot be cut by time, so it passes straight through and no
    // switch waits for it.
    audio_ = audio && sampleRate > 0;
    sampleRate_ = sampleRate;
    // Two bytes per sample and channel, 4 for stereo. At least one channel is assumed, as Sound
    // divides by this.
    frameBytes_ = 2 * std::max(1, channels);
}

void TPieceRun::SetFurtherTracks(std::vector<std::pair<int, int>> rateAndChannels) {
    furtherTracks_ = std::move(rateAndChannels);
}

void TPieceRun::Clear() {
    boundaries_.clear();
    nextBoundary_ = 0;
    pieceStart_ = -1;
    videoPast_ = audioPast_ = false;
    held_.clear();
    heldBytes_ = 0;
    showing_.reset();
    showingStart_ = showingEnd_ = lastPictureStart_ = -1;
    step_ = 0;
    ended_ = false;
}

bool TPieceRun::AddBoundary(double boundary) {
    if (Waiting() || !(boundary > std::max(pieceStart_, 0.0)) ||
        (!boundaries_.empty() && boundary <= boundaries_.back()))
        return false;
    boundaries_.push_back(boundary);
    return true;
}

bool TPieceRun::Picture(double start, double end, ::Picture* picture) {
    if (!Active())
        return pictures_(start, end, picture);
    if (lastPictureStart_ >= 0 && start > lastPictureStart_ + kEdge)
        step_ = step_ > 0 ? std::min(step_, start - lastPictureStart_) : start - lastPictureStart_;
    lastPictureStart_ = std::max(lastPictureStart_, start);
    const bool joined = outputs_ == TOutputs::Joined;
    if (!joined && pieceStart_ >= 0 && start < pieceStart_ - kEdge)
        return true;  // late for a piece already closed
    if (nextBoundary_ < boundaries_.size() && start >= boundaries_[nextBoundary_] - kEdge) {
        if (joined)
            return Switch() && Picture(start, end, picture);
        videoPast_ = true;
        Hold(start, end, picture, nullptr, 0);
        return SwitchWhenReady();
    }
    if (!joined && nextBoundary_ < boundaries_.size())
        KeepShowing(start, end, picture);
    return pictures_(start, end, picture);
}

void TPieceRun::KeepShowing(double start, double end, const ::Picture* picture) {
    // Only a picture near the boundary, or lasting up to it, can be showing there; pictures
    // further back are not copied.
    constexpr double kNear = 1.0;
    const double boundary = boundaries_[nextBoundary_];
    if (end < boundary - kEdge && start < boundary - kNear)
        return;
    if (!showing_ || showing_->width != picture->width || showing_->height != picture->height ||
        showing_->format != picture->format)
        showing_.reset(quillon_create_picture(picture->width, picture->height, picture->format));
    if (!showing_)
        return;  // no memory for it: the piece starts with its own first picture
    quillon_copy_picture(picture, showing_.get(), picture->format, picture->width, picture->height);
    showingStart_ = start;
    showingEnd_ = end;
}

bool TPieceRun::CarryShowing(double boundary, const std::vector<THeld>& held) {
    if (!video_ || outputs_ == TOutputs::Joined || !showing_ || showingStart_ >= boundary - kEdge)
        return true;
    std::unique_ptr<::Picture, TPictureFree> picture = std::move(showing_);
    // Where the gap the piece starts in ends: at the next picture, or where the last one stops
    // showing when there is none.
    double next = -1;
    for (const THeld& item : held) {
        if (item.Pic) {
            next = item.Start;
            break;
        }
    }
    if (next < 0 && !ended_)
        return true;  // the pictures lag behind: whether one comes at the boundary is not known
    const double until = next >= 0 ? next : showingEnd_;
    // The piece before holds the picture up to its own last frame: a gap of less than a frame
    // is no gap there.
    const double frame = step_ > 0 ? step_ : showingEnd_ - showingStart_;
    if (until < boundary + frame - kEdge)
        return true;
    return pictures_(boundary, until, picture.get());
}

bool TPieceRun::Sound(double start, double end, uint8_t* data, int length) {
    if (!Active() || sampleRate_ <= 0)
        return sound_(start, end, data, length);
    if (outputs_ == TOutputs::Joined) {
        if (nextBoundary_ < boundaries_.size() && start >= boundaries_[nextBoundary_] - kEdge)
            return Switch() && Sound(start, end, data, length);
        return sound_(start, end, data, length);
    }
    const int samples = length / frameBytes_;
    if (samples <= 0)
        return true;
    const double rate = sampleRate_;
    if (pieceStart_ >= 0 && start < pieceStart_ - kSoundTimeRounding) {
        // Late for a piece already closed: what is left belongs to this one.
        const int late = limits::SampleCount(pieceStart_ - start, rate, samples);
        if (late >= samples)
            return true;
        // Skips whole sample frames so the channels stay in step: 24000 late samples of stereo are
        // 96000 bytes.
        return Sound(pieceStart_, end, data + static_cast<size_t>(late) * frameBytes_,
                     (samples - late) * frameBytes_);
    }
    if (nextBoundary_ >= boundaries_.size())
        return sound_(start, end, data, length);
    const double boundary = boundaries_[nextBoundary_];
    if (start >= boundary - kEdge) {
        audioPast_ = true;
        Hold(start, end, nullptr, data, length);
        return SwitchWhenReady();
    }
    if (end <= boundary)
        return sound_(start, end, data, length);
    // The block spans the boundary: its first samples end this piece, the rest wait.
    const int before = limits::SampleCount(boundary - start, rate, samples);
    if (before > 0 && !sound_(start, start + before / rate, data, before * frameBytes_))
        return false;
    // Holds even if no samples are left over, because the block's end is past the boundary.
    audioPast_ = true;
    if (before < samples)
        Hold(start + before / rate, end, nullptr, data + static_cast<size_t>(before) * frameBytes_,
             (samples - before) * frameBytes_);
    return SwitchWhenReady();
}

bool TPieceRun::TrackSound(int track, double start, double end, uint8_t* data, int length) {
    if (!tracks_)
        return true;
    const bool known = track >= 1 && track <= static_cast<int>(furtherTracks_.size());
    // Joined pieces go into one file: nothing of a further track is cut or held.
    if (!Active() || !known || outputs_ == TOutputs::Joined)
        return tracks_(track, start, end, data, length);
    const auto [rate, channels] = furtherTracks_[static_cast<size_t>(track - 1)];
    const int frameBytes = 2 * std::max(1, channels);
    const int samples = length / frameBytes;
    if (samples <= 0 || rate <= 0)
        return true;
    if (pieceStart_ >= 0 && start < pieceStart_ - kSoundTimeRounding) {
        const int late = limits::SampleCount(pieceStart_ - start, rate, samples);
        if (late >= samples)
            return true;
        return TrackSound(track, pieceStart_, end, data + static_cast<size_t>(late) * frameBytes,
                          (samples - late) * frameBytes);
    }
    if (nextBoundary_ >= boundaries_.size())
        return tracks_(track, start, end, data, length);
    const double boundary = boundaries_[nextBoundary_];
    if (start >= boundary - kEdge) {
        Hold(start, end, nullptr, data, length, track);
        return heldBytes_ >= heldLimit_ ? Switch() : true;
    }
    if (end <= boundary)
        return tracks_(track, start, end, data, length);
    const int before = limits::SampleCount(boundary - start, rate, samples);
    if (before > 0 && !tracks_(track, start, start + static_cast<double>(before) / rate, data,
                               before * frameBytes))
        return false;
    if (before < samples)
        Hold(start + static_cast<double>(before) / rate, end, nullptr,
             data + static_cast<size_t>(before) * frameBytes, (samples - before) * frameBytes,
             track);
    return true;
}

void TPieceRun::Hold(double start, double end, const ::Picture* picture, const uint8_t* data,
                     int length, int track) {
    THeld item;
    item.Start = start;
    item.End = end;
    item.Track = track;
    if (picture) {
        item.Pic.reset(quillon_create_picture(picture->width, picture->height, picture->format));
        if (!item.Pic)
            return;  // no memory for it: the picture is lost, not the run
        quillon_copy_picture(picture, item.Pic.get(), picture->format, picture->width,
                             picture->height);
        heldBytes_ += static_cast<int64_t>(picture->stride) * picture->height * 3 / 2;
    } else {
        item.Sound.assign(data, data + length);
        heldBytes_ += length;
    }
    held_.push_back(std::move(item));
}

// The limit keeps a source whose sound ends early from piling up pictures until the end of the
// run.
bool TPieceRun::SwitchWhenReady() {
    const bool ready = (videoPast_ || !video_) && (audioPast_ || !audio_);
    return ready || heldBytes_ >= heldLimit_ ? Switch() : true;
}

bool TPieceRun::Switch() {
    const double boundary = boundaries_[nextBoundary_++];
    pieceStart_ = boundary;
    videoPast_ = audioPast_ = false;
    std::vector<THeld> held = std::move(held_);
    held_.clear();
    heldBytes_ = 0;
    if (!next_(boundary))
        return false;
    // A piece that starts in a gap between two pictures starts with the one showing then.
    if (!CarryShowing(boundary, held))
        return false;
    // What was held goes on in the order it came; some of it may reach the next boundary too.
    for (THeld& item : held) {
        const int length = static_cast<int>(item.Sound.size());
        const bool ok =
            item.Pic     ? Picture(item.Start, item.End, item.Pic.get())
            : item.Track ? TrackSound(item.Track, item.Start, item.End, item.Sound.data(), length)
                         : Sound(item.Start, item.End, item.Sound.data(), length);
        if (!ok)
            return false;
    }
    return true;
}

bool TPieceRun::Finish() {
    ended_ = true;
    while (!held_.empty())
        if (!Switch())
            return false;
    return true;
}

}  // namespace reelcast

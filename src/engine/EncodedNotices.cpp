/*
 * Gathers encoding progress under lock_ on the decoder threads and hands it to the main thread's
 * handlers in one go. The first count after a Flush posts a queued call, and later ones only add
 * to the pending totals until that call runs. Picture copies use two buffers, one being filled and
 * one being shown.
 */
#include "engine/EncodedNotices.h"

#include <utility>

namespace reelcast {

TEncodedNotices::~TEncodedNotices() {
    quillon_free_picture(copy_);
    quillon_free_picture(shown_);
}

void TEncodedNotices::SetHandlers(PicturesHandler pictures, SoundHandler sound) {
    countPictures_ = pictures != nullptr;
    countSound_ = sound != nullptr;
    onPictures_ = std::move(pictures);
    onSound_ = std::move(sound);
}

void TEncodedNotices::CopyLatest(const Picture* picture) {
    if (!copy_ || copy_->width != picture->width || copy_->height != picture->height ||
        copy_->format != picture->format) {
        quillon_free_picture(copy_);
        copy_ = quillon_create_picture(picture->width, picture->height, picture->format);
    }
    if (!copy_)
        return;
    quillon_copy_picture(picture, copy_, picture->format, picture->width, picture->height);
    copied_ = true;
}

void TEncodedNotices::PictureEncoded(const Picture* picture, double start, double end) {
    if (!countPictures_)
        return;
    {
        std::lock_guard lock(lock_);
        ++pictures_.Count;
        pictures_.Start = start;
        pictures_.End = end;
        // A null picture leaves the request standing for the next one; otherwise a single request
        // makes a single copy.
        if (picture && pictureWanted_.exchange(false))
            CopyLatest(picture);
    }
    Post();
}

void TEncodedNotices::SoundEncoded(int length, double start, double end) {
    if (!countSound_)
        return;
    {
        std::lock_guard lock(lock_);
        ++sound_.Blocks;
        sound_.Bytes += length;
        sound_.Start = start;
        sound_.End = end;
    }
    Post();
}

void TEncodedNotices::Post() {
    if (posted_.exchange(true))
        return;  // the waiting notice will carry this too
    QMetaObject::invokeMethod(
        context_, [this] { Flush(); }, Qt::QueuedConnection);
}

void TEncodedNotices::Flush() {
    TEncodedPictures pictures;
    TEncodedSound sound;
    {
        std::lock_guard lock(lock_);
        // Cleared before taking: anything counted after this posts a fresh notice.
        posted_ = false;
        std::swap(pictures, pictures_);
        std::swap(sound, sound_);
        if (copied_) {
            // The buffers trade places, so a decoder thread can fill copy_ while the handler reads
            // shown_ without the lock.
            std::swap(copy_, shown_);
            copied_ = false;
            pictures.Latest = shown_;
        }
    }
    // The handlers run unlocked. A posted call that finds everything taken by an earlier direct
    // Flush has zero counts and reports nothing.
    if (pictures.Count > 0 && onPictures_)
        onPictures_(pictures);
    if (sound.Blocks > 0 && onSound_)
        onSound_(sound);
}

}  // namespace reelcast

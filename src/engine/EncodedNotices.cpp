/*
 * Gathers tallies of encoded pictures and sound and hands them to the handlers in batches on the
 * thread of context_. Encoding calls add to a tally under the lock and post a flush unless one is
 * already pending; the flush takes both tallies at once and leaves empty ones behind.
 */
#include "engine/EncodedNotices.h"

#include <utility>

namespace reelcast {

void TEncodedNotices::SetHandlers(PicturesHandler pictures, SoundHandler sound) {
    // Tested before the moves below, which leave the parameters in an unspecified state.
    countPictures_ = pictures != nullptr;
    countSound_ = sound != nullptr;
    onPictures_ = std::move(pictures);
    onSound_ = std::move(sound);
}

void TEncodedNotices::PictureEncoded(const Picture* picture, double start, double end) {
    if (!countPictures_)
        return;
    {
        std::lock_guard lock(lock_);
        ++pictures_.Count;
        pictures_.Start = start;
        pictures_.End = end;
        // A null picture leaves the request standing, as the exchange is then not reached; a real
        // one uses it up, so one request gives one copy.
        if (picture && pictureWanted_.exchange(false))
            copy_ = SharePicture(*picture);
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
        pictures.Latest = std::move(copy_);
        copy_ = nullptr;
    }
    // The handlers run after the lock is released, so counting can go on meanwhile.
    if (pictures.Count > 0 && onPictures_)
        onPictures_(pictures);
    if (sound.Blocks > 0 && onSound_)
        onSound_(sound);
}

}  // namespace reelcast

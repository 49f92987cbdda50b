#include "engine/EncodeQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>

namespace reelcast {

namespace {

// Sound blocks this close follow each other: a millisecond time base rounds them that far apart.
constexpr double kJoinSlack = 0.001;
// Emptied sound buffers beyond this many are not kept for reuse.
constexpr size_t kSpareSound = 32;

}  // namespace

TEncodeQueue::TEncodeQueue(PictureSink pictures, SoundSink sound, TrackSink tracks)
    : pictureSink_(std::move(pictures)),
      soundSink_(std::move(sound)),
      trackSink_(std::move(tracks)) {}

bool TEncodeQueue::Deliver(Item& item) {
    if (item.Pic)
        return pictureSink_(item.Start, item.End, item.Pic);
    const int length = static_cast<int>(item.Sound.size());
    if (item.Track > 0)
        return !trackSink_ ||
               trackSink_(item.Track, item.Start, item.End, item.Sound.data(), length);
    return soundSink_(item.Start, item.End, item.Sound.data(), length);
}

TEncodeQueue::~TEncodeQueue() {
    {
        // The flags are set under the lock, so Work cannot miss them between testing its condition
        // and going to sleep.
        std::lock_guard lock(lock_);
        quit_ = true;
        dropped_ = true;
        for (Item& item : items_)
            Recycle(item);
        items_.clear();
        ends_ = 0;
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
    // Only after the join: a picture that was in the sink reaches spare_ when Work recycles it.
    for (Picture* p : spare_)
        quillon_free_picture(p);
}

Picture* TEncodeQueue::SparePicture(int width, int height, int format) {
    while (!spare_.empty()) {
        Picture* p = spare_.back();
        spare_.pop_back();
        if (p->width == width && p->height == height && p->format == format)
            return p;
        quillon_free_picture(p);  // the source changed size: the old buffers are no use
    }
    return quillon_create_picture(width, height, format);
}

std::vector<uint8_t> TEncodeQueue::SpareSound() {
    if (spareSound_.empty())
        return {};
    std::vector<uint8_t> buffer = std::move(spareSound_.back());
    spareSound_.pop_back();
    return buffer;
}

// Callers lower soundBytes_ before this call, because Sound is emptied here and its size is lost.
void TEncodeQueue::Recycle(Item& item) {
    if (item.Pic)
        spare_.push_back(item.Pic);
    item.Pic = nullptr;
    if (item.Sound.capacity() > 0 && spareSound_.size() < kSpareSound) {
        item.Sound.clear();
        spareSound_.push_back(std::move(item.Sound));
    }
}

// Sound alone waits for a batch: 10 KB stays queued until 64 KB has gathered, unless a picture, an
// end, a waiting caller or a stop gives the thread another reason.
bool TEncodeQueue::Ready() const {
    return !items_.empty() && (pictures_ > 0 || ends_ > 0 || waiting_ > 0 || !Accepting() ||
                               soundBytes_ >= kSoundBatch);
}

template <typename Room>
void TEncodeQueue::WaitForRoom(std::unique_lock<std::mutex>& lock, Room room) {
    if (room())
        return;
    // Being counted makes Ready true. Without it, a Drain with less than a batch of sound queued
    // would wait forever.
    ++waiting_;
    changed_.notify_all();  // the encoding thread may be waiting for a batch to gather
    changed_.wait(lock, room);
    --waiting_;
}

bool TEncodeQueue::SoundAhead(double start) const {
    if (latestPicture_ < 0 || picturesStalled_ || start <= latestPicture_ + kSoundLead)
        return false;
    // Queued pictures are the encoder's to take; none queued, a picture can come only from
    // another thread: a decoder delivering both on this one is never left waiting for itself.
    return pictures_ > 0 || pictureThread_ != std::this_thread::get_id();
}

bool TEncodeQueue::JoinSound(int track, double start, double end, const uint8_t* data, int length) {
    // The track's latest block, past only other tracks' sound: the tracks' order to each other
    // does not matter, each one's own order does.
    auto at = items_.rbegin();
    while (at != items_.rend() && !at->Pic && !at->Then && at->Track != track)
        ++at;
    if (at == items_.rend())
        return false;
    Item& last = *at;
    if (last.Pic || last.Then || last.Sound.empty() || std::abs(last.End - start) > kJoinSlack ||
        static_cast<int64_t>(last.Sound.size()) + length > kSoundBatch)
        return false;
    last.Sound.insert(last.Sound.end(), data, data + length);
    last.End = end;
    soundBytes_ += length;
    return true;
}

bool TEncodeQueue::PutPicture(double start, double end, const Picture* picture) {
    if (!picture)
        return false;
    std::unique_lock lock(lock_);
    WaitForRoom(lock, [this] { return !Accepting() || pictures_ < kPictures; });
    if (!Accepting())
        return false;
    Item item{start, end, SparePicture(picture->width, picture->height, picture->format),
              {},    {},  0};
    if (!item.Pic)
        return false;
    // The copy is made outside the lock; the buffer is this call's until it is queued.
    lock.unlock();
    quillon_copy_picture(picture, item.Pic, picture->format, picture->width, picture->height);
    lock.lock();
    ++pictures_;
    latestPicture_ = std::max(latestPicture_, end);
    pictureThread_ = std::this_thread::get_id();
    picturesStalled_ = false;
    return Put(std::move(item), lock);
}

bool TEncodeQueue::PutSound(double start, double end, const uint8_t* data, int length) {
    return PutTrackSound(0, start, end, data, length);
}

bool TEncodeQueue::PutTrackSound(int track, double start, double end, const uint8_t* data,
                                 int length) {
    if (!data || length <= 0)
        return true;  // nothing to encode
    std::unique_lock lock(lock_);
    // A block larger than the whole allowance still goes in, alone.
    auto room = [this, start, length] {
        return !Accepting() ||
               ((soundBytes_ == 0 || soundBytes_ + length <= kSoundBytes) && !SoundAhead(start));
    };
    if (!room()) {
        ++waiting_;
        changed_.notify_all();  // the encoding thread may be waiting for a batch to gather
        while (!room()) {
            if (pictures_ > 0 || !SoundAhead(start)) {
                changed_.wait(lock);
                continue;
            }
            const double seen = latestPicture_;
            if (!changed_.wait_for(lock, kPictureWait, [&] {
                    return room() || pictures_ > 0 || latestPicture_ != seen;
                }))
                picturesStalled_ = true;
        }
        --waiting_;
    }
    if (!Accepting())
        return false;
    if (JoinSound(track, start, end, data, length)) {
        if (Ready())
            changed_.notify_all();
        return true;
    }
    Item item{start, end, nullptr, SpareSound(), {}, track};
    item.Sound.assign(data, data + length);
    soundBytes_ += length;
    return Put(std::move(item), lock);
}

bool TEncodeQueue::Put(Item item, std::unique_lock<std::mutex>& lock) {
    if (!Accepting()) {  // dropped while the picture was copied
        if (item.Pic)
            --pictures_;
        soundBytes_ -= static_cast<int64_t>(item.Sound.size());
        Recycle(item);
        changed_.notify_all();
        return false;
    }
    items_.push_back(std::move(item));
    if (!worker_.joinable()) {
        try {
            worker_ = std::thread([this] { Work(); });
        } catch (const std::system_error&) {
            // No thread to be had: this caller encodes, as without a queue.
            Item only = std::move(items_.back());
            items_.pop_back();
            lock.unlock();
            const bool ok = Deliver(only);
            lock.lock();
            if (only.Pic)
                --pictures_;
            soundBytes_ -= static_cast<int64_t>(only.Sound.size());
            Recycle(only);
            refused_ = refused_ || !ok;
            changed_.notify_all();
            return ok;
        }
    }
    if (Ready())
        changed_.notify_all();
    return true;
}

void TEncodeQueue::Work() {
    std::unique_lock lock(lock_);
    bool going = false;  // what came while the last item was encoded is taken at once
    for (;;) {
        changed_.wait(lock,
                      [this, &going] { return quit_ || (!items_.empty() && (going || Ready())); });
        if (items_.empty())
            return;  // quit_
        Item item = std::move(items_.front());
        items_.pop_front();
        if (item.Then) {
            --ends_;
            busy_ = true;
            lock.unlock();
            item.Then();
            lock.lock();
            busy_ = false;
            going = !items_.empty();
            changed_.notify_all();
            continue;
        }
        bool ok = true;
        if (Accepting()) {
            busy_ = true;
            lock.unlock();
            ok = Deliver(item);
            lock.lock();
            busy_ = false;
        }
        refused_ = refused_ || !ok;
        if (item.Pic)
            --pictures_;
        soundBytes_ -= static_cast<int64_t>(item.Sound.size());
        Recycle(item);
        going = !items_.empty();
        changed_.notify_all();
    }
}

void TEncodeQueue::PutEnd(std::function<void()> then) {
    std::unique_lock lock(lock_);
    // The run's decoding is over: the next run's sound owes nothing to these pictures.
    latestPicture_ = -1;
    picturesStalled_ = false;
    if (items_.empty() && !busy_) {
        lock.unlock();
        then();
        return;
    }
    // Something is queued or being encoded, so the encoding thread is there to take it.
    Item item;
    item.Then = std::move(then);
    items_.push_back(std::move(item));
    ++ends_;
    changed_.notify_all();
}

// Must not be called from a sink: busy_ stays set until the sink returns, so it would wait for
// itself.
void TEncodeQueue::Drain() {
    std::unique_lock lock(lock_);
    WaitForRoom(lock, [this] { return items_.empty() && !busy_; });
}

// End handlers stay queued in their order. An item already in the sink is not interrupted, nor
// waited for.
void TEncodeQueue::Drop() {
    {
        std::lock_guard lock(lock_);
        dropped_ = true;
        std::deque<Item> ends;
        for (Item& item : items_) {
            if (item.Then) {
                ends.push_back(std::move(item));
                continue;
            }
            if (item.Pic)
                --pictures_;
            soundBytes_ -= static_cast<int64_t>(item.Sound.size());
            Recycle(item);
        }
        items_ = std::move(ends);
    }
    changed_.notify_all();
}

void TEncodeQueue::Reopen() {
    std::lock_guard lock(lock_);
    dropped_ = false;
    refused_ = false;
    latestPicture_ = -1;
    picturesStalled_ = false;
}

}  // namespace reelcast

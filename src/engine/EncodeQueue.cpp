#include "engine/EncodeQueue.h"

#include <cstring>
#include <system_error>

namespace reelcast {

TEncodeQueue::TEncodeQueue(PictureSink pictures, SoundSink sound)
    : pictureSink_(std::move(pictures)), soundSink_(std::move(sound)) {}

TEncodeQueue::~TEncodeQueue() {
    {
        std::lock_guard lock(lock_);
        quit_ = true;
        dropped_ = true;
        for (Item& item : items_)
            Recycle(item);
        items_.clear();
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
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

void TEncodeQueue::Recycle(Item& item) {
    if (item.Pic)
        spare_.push_back(item.Pic);
    item.Pic = nullptr;
}

bool TEncodeQueue::PutPicture(double start, double end, const Picture* picture) {
    if (!picture)
        return false;
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return !Accepting() || pictures_ < kPictures; });
    if (!Accepting())
        return false;
    Item item{start, end, SparePicture(picture->width, picture->height, picture->format), {}, {}};
    if (!item.Pic)
        return false;
    // The copy is made outside the lock; the buffer is this call's until it is queued.
    lock.unlock();
    quillon_copy_picture(picture, item.Pic, picture->format, picture->width, picture->height);
    lock.lock();
    ++pictures_;
    return Put(std::move(item), lock);
}

bool TEncodeQueue::PutSound(double start, double end, const uint8_t* data, int length) {
    if (!data || length <= 0)
        return true;  // nothing to encode
    std::unique_lock lock(lock_);
    // A block larger than the whole allowance still goes in, alone.
    changed_.wait(lock, [this, length] {
        return !Accepting() || soundBytes_ == 0 || soundBytes_ + length <= kSoundBytes;
    });
    if (!Accepting())
        return false;
    Item item{start, end, nullptr, std::vector<uint8_t>(data, data + length), {}};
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
            const bool ok = only.Pic ? pictureSink_(only.Start, only.End, only.Pic)
                                     : soundSink_(only.Start, only.End, only.Sound.data(),
                                                  static_cast<int>(only.Sound.size()));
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
    changed_.notify_all();
    return true;
}

void TEncodeQueue::Work() {
    std::unique_lock lock(lock_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || !items_.empty(); });
        if (items_.empty())
            return;  // quit_
        Item item = std::move(items_.front());
        items_.pop_front();
        if (item.Then) {
            busy_ = true;
            lock.unlock();
            item.Then();
            lock.lock();
            busy_ = false;
            changed_.notify_all();
            continue;
        }
        bool ok = true;
        if (Accepting()) {
            busy_ = true;
            lock.unlock();
            ok = item.Pic ? pictureSink_(item.Start, item.End, item.Pic)
                          : soundSink_(item.Start, item.End, item.Sound.data(),
                                       static_cast<int>(item.Sound.size()));
            lock.lock();
            busy_ = false;
        }
        refused_ = refused_ || !ok;
        if (item.Pic)
            --pictures_;
        soundBytes_ -= static_cast<int64_t>(item.Sound.size());
        Recycle(item);
        changed_.notify_all();
    }
}

void TEncodeQueue::PutEnd(std::function<void()> then) {
    std::unique_lock lock(lock_);
    if (items_.empty() && !busy_) {
        lock.unlock();
        then();
        return;
    }
    // Something is queued or being encoded, so the encoding thread is there to take it.
    Item item;
    item.Then = std::move(then);
    items_.push_back(std::move(item));
    changed_.notify_all();
}

void TEncodeQueue::Drain() {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return items_.empty() && !busy_; });
}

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
}

}  // namespace reelcast

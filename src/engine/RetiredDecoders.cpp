#include "engine/RetiredDecoders.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace reelcast {

namespace {

// How often the kept decoders are asked whether their open has returned.
constexpr int kCheckMilliseconds = 250;

class TRetired {
  public:
    // At exit a decoder still waiting would block the exit in its destruction: it is left to go
    // with the process.
    ~TRetired() {
        for (auto& d : decoders_)
            static_cast<void>(d.release());
    }
    void Add(std::unique_ptr<DecoderBase> decoder) {
        decoders_.push_back(std::move(decoder));
        Schedule();
    }
    int Count() const { return static_cast<int>(decoders_.size()); }

  private:
    void Schedule() {
        if (scheduled_ || !QCoreApplication::instance())
            return;
        scheduled_ = true;
        QTimer::singleShot(kCheckMilliseconds, QCoreApplication::instance(), [this] {
            scheduled_ = false;
            std::erase_if(decoders_,
                          [](const std::unique_ptr<DecoderBase>& d) { return !d->Opening(); });
            if (!decoders_.empty())
                Schedule();
        });
    }
    std::vector<std::unique_ptr<DecoderBase>> decoders_;
    bool scheduled_ = false;
};

TRetired& Retired() {
    static TRetired retired;
    return retired;
}

}  // namespace

void RetireDecoder(std::unique_ptr<DecoderBase> decoder) {
    if (decoder)
        Retired().Add(std::move(decoder));
}

int RetiredDecoderCount() {
    return Retired().Count();
}

}  // namespace reelcast

#pragma once

#include <QMetaType>
#include <cstdint>

namespace reelcast {

// How a conversion ended; the first failure is kept. The numbers are the results scripts and
// earlier versions know.
enum class TConvertResult : uint8_t {
    Running = 0,
    Finished = 1,
    DecodingFailed = 2,
    OutputFailed = 3,
    VideoFailed = 4,
    AudioFailed = 5,
    CloseFailed = 6,
};

}  // namespace reelcast

Q_DECLARE_METATYPE(reelcast::TConvertResult)

#pragma once

#include <quillon/quillon.h>

#include <QFile>
#include <QString>
#include <memory>

namespace reelcast {

// Every use of a codec decoder ends the same way: Finish, then the library frees it.
struct TCodecDecoderRelease {
    void operator()(CodecDecoder* decoder) const {
        decoder->ops->Finish(decoder);
        quillon_free_decoder(decoder);
    }
};
using TCodecDecoderPtr = std::unique_ptr<CodecDecoder, TCodecDecoderRelease>;

inline TCodecDecoderPtr CreateCodecDecoder(const QString& path) {
    return TCodecDecoderPtr(quillon_create_decoder(QFile::encodeName(path).constData()));
}

}  // namespace reelcast

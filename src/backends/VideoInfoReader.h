#pragma once

#include <QString>
#include <cstdint>

#include "backends/DecoderModeMap.h"
#include "backends/PictureLook.h"
#include "backends/SourceFacts.h"
#include "ferrule/ferrule.h"
#include "quillon/quillon.h"

namespace reelcast {

// The back-end that reads and decodes a source. Stored as its number.
enum class TDecoderKind : int {
    DirectShow = 0,  // Ferrule's graph on GStreamer
    BuiltIn = 1,     // libquillon's decoder
};

// What a source file holds, read through the back-ends in the order the decoder mode map gives
// for its extension; remembers which back-end answered.
class TVideoInfoReader {
  public:
    explicit TVideoInfoReader(QString path) : path_(std::move(path)) {}

    [[nodiscard]] bool ReadBuiltIn();
    [[nodiscard]] bool ReadDirectShow();
    // Without useGivenMode, the mode is the map's for the lower-cased extension.
    [[nodiscard]] bool Read(bool useGivenMode = false, TDecoderMode mode = BuiltInThenDirectShow);
    // Switches to the other back-end, reading the file with it.
    [[nodiscard]] bool SetDecoderKind(TDecoderKind kind);

    const QString& Path() const { return path_; }
    uint8_t ok = 0;
    double duration = 0;
    uint8_t durationKnown = 0;
    uint8_t pixelFormat = PixelFormatRGB32;
    int32_t videoCount = 0;
    CodecVideoEntry videoStreams[16] = {};
    CodecVideoLook videoLooks[16] = {};  // one for each video stream
    PictureLight videoLights[16] = {};   // one for each video stream; none from the graph
    int32_t audioCount = 0;
    CodecAudioEntry audioStreams[16] = {};
    CodecAudioTags audioTags[16] = {};  // one for each audio stream; empty from the graph
    TDecoderKind decoderKind = TDecoderKind::BuiltIn;
    TSourceFacts facts;  // its tags and chapters, whichever back-end reads its streams
    // Why the graph decoder read none of a stream of the file, naming what to install; empty
    // when it lacked nothing (or did not read it).
    QString graphLacks;

  private:
    void Clear();
    // Figures from the file that no picture, rate or count can have are not believed.
    void KeepWithinLimits();
    QString path_;
};

// The look of the pictures as the graph decoder describes them.
TPictureLook LookOf(const GraphMediaInfo& info);

}  // namespace reelcast

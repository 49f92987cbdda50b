#pragma once

// Some demuxers name a stream only by the code the file gives its codec: an AVI four-character
// code their table lacks, a QuickTime code they do not know, or QuickTime's own codec naming
// inside Matroska (whose description they do not pass on). No decoder is plugged for such a
// stream although one for its codec is installed. The codec mapper stands between the two: it
// names the stream as the decoders know it and passes its buffers on untouched; a stream it
// cannot name stays as it was.
#include <gst/gst.h>

#include <cstddef>
#include <cstdint>

namespace ferrule {

// Registers the mapper for automatic plugging; false when GStreamer refused it.
bool RegisterCodecMap();

// The caps decoders know for a stream of caps in, or null when the mapper cannot name it. first
// is the stream's first buffer, or null before it: *wantsData is set when only its bytes tell.
GstCaps* MappedCaps(const GstCaps* in, const uint8_t* first, size_t size, bool* wantsData);

}  // namespace ferrule

#pragma once

// What a graph learns about a source beyond the caps it negotiates: whether the frame rate is the
// file's own, the real rate where it is not, the look of the pictures and their turn.
#include <gst/gst.h>

#include <string>

#include "ferrule/ferrule.h"

namespace ferrule {

// Whether the stream behind a decoded pad states its frame rate before decoding. Decoders make
// one up (25 fps) for containers that state none, such as ASF.
[[nodiscard]] bool RateStated(GstPad* decodedPad);

// The decoder that makes a decoded pad's stream, or null; only to be compared with others, as
// no reference is held.
GstElement* DecoderBehind(GstPad* decodedPad);

// Whether an element decodes, by its class.
bool IsDecoder(GstElement* element);

// The frame rate of a file's first video stream from the times of its first pictures, snapped to
// a common rate when it is one; 0 when no two pictures can be read.
double MeasureFrameRate(const std::string& path);

// Sample aspect and colour of the source from video caps, into info.
void ReadLook(GstCaps* caps, GraphMediaInfo& info);

// Quarter turns clockwise that an image-orientation tag asks for; -1 for tags without one.
int TurnsOf(const GstTagList* tags);

}  // namespace ferrule

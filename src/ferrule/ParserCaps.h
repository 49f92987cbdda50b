#pragma once

// A sound stream that starts late sends a gap before its first data, and an audio parser that has
// seen no data yet answers it with caps of its own making: the first of every range its template
// allows (MPEG audio of layer 1 at 8000 Hz, mono). A decoder for those is plugged, which refuses
// the stream once its data comes, and the run ends with an error. What the demuxer said of the
// stream (its layer, rate and channels) is put into such caps instead.
#include <gst/gst.h>

namespace ferrule {

// Watches an audio parser that was just made.
void CorrectCapsBeforeData(GstElement* parser);

// The caps a parser's output made with what its demuxer stated put in, or null when they agree
// (or the pad is no parser's). Decoders are chosen by these, as the caps a watched parser sends
// before its data are put right only on their way.
GstCaps* StatedCaps(GstPad* parserOutput, GstCaps* made);

}  // namespace ferrule

#pragma once

// The sample grabber: an in-place GStreamer element that restricts what may connect to it (so
// converters are inserted in front of it) and hands every buffer to a plain callback before
// passing it on. A callback answering false stops the flow with an error.
#include <gst/gst.h>

#include <cstdint>

namespace ferrule {

// Called with the buffer's span in seconds of stream time (from the start of the file).
using GrabberCallback = uint8_t (*)(void* user, double start, double stop, uint8_t* data,
                                    int32_t length);

// A new grabber element; the element type is registered on first use.
GstElement* MakeSampleGrabber(const char* name);

// Caps the input must match; null accepts anything. 16-bit interleaved PCM is the only audio a
// grabber accepting audio takes, so 8- and 24-bit sound gets a converter.
void SetAcceptedMediaType(GstElement* grabber, GstCaps* caps);
// The caps the input is connected with (unref when done), or null when it is not connected.
GstCaps* GetConnectedMediaType(GstElement* grabber);
// Waits for a running callback to finish before it returns. A null callback turns delivery off.
void SetCallback(GstElement* grabber, GrabberCallback callback, void* user);
// Whether the video coming in has full-range (PC) levels; they are handed over at limited range.
void SetFullRangeInput(GstElement* grabber, bool full);
// Stream time in seconds of the first buffer that passed the grabber, or -1.
double FirstTime(GstElement* grabber);
// While disarmed, buffers pass without the callback until the next flush (the one of a seek).
void DisarmUntilFlush(GstElement* grabber);

}  // namespace ferrule

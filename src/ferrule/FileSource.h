#pragma once

// A graph reads one local file: a file source and a decoder that plugs no element which fetches
// addresses or follows a playlist, manifest or session description found in the file.
#include <gst/gst.h>

#include <string>

namespace ferrule {

// Whether elements of this factory may be plugged into a graph.
[[nodiscard]] bool AllowedFactory(GstElementFactory* factory);

// Takes the refused factories out of automatic plugging for every decoder of the process, the
// media detector's included. Once per process, after GStreamer is initialised.
void RefuseNetworkAndPlaylistElements();

// Adds a file source for path and a decoder behind it to pipeline; the decoder, whose pads carry
// the decoded streams, or null when an element is missing. Any refused element that appears in
// the pipeline later stops it with an error.
GstElement* AddFileDecoder(GstElement* pipeline, const std::string& path);

// Whether a refused element was seen in the pipeline.
[[nodiscard]] bool RefusedElementSeen(GstElement* pipeline);

}  // namespace ferrule

#pragma once

#include <cstdint>

namespace reelcast {

// Where the log lines of the libraries underneath the back-ends go: FFmpeg's, GStreamer's and
// GLib's, SDL's and ALSA's. The program keeps no log; the command line shows them on request.
enum class TLibraryLogs : std::uint8_t {
    Silent = 0,
    StandardError = 1,  // each line prefixed with the library's name
};

// Routes every one of those libraries through the program's own handler, which drops the lines
// or writes them to standard error. GStreamer is not started by it. Call it from the main
// thread, before decoding starts; calling it again only changes where the lines go. The handler
// itself may be called from any thread.
void RouteLibraryLogs(TLibraryLogs where);
// Whether the lines are shown, for helper programs that print their own.
bool LibraryLogsShown();

// Call before a GStreamer graph that may decode with GStreamer's FFmpeg plug-in, which takes
// FFmpeg's log over as it loads: loads it first (starting GStreamer if nothing has yet) and
// keeps FFmpeg's lines on the route chosen above.
void RouteGstreamerDecoderLogs();

// Call before a preview of the built-in decoder, which loads SDL to play its sound: loads it
// first and routes its lines too.
void RouteSoundOutputLogs();

}  // namespace reelcast

#pragma once

// Sources are local files read as media. A file that names other files or addresses (a playlist,
// a list, a session description, a subtitle index, numbered chunks) is never followed.
#include <string>

#include "Av.h"

namespace quillon {

// Opens the local file at path as media: 0, or a negative AVERROR when FFmpeg cannot read it or
// it is of a kind that reads further files or addresses. interrupt stops reads that take too long.
int OpenSource(FormatPtr& format, const std::string& path, AVIOInterruptCB interrupt);

// Whether a demuxer reads anything besides the one file it is given.
bool ReadsOtherFiles(const AVInputFormat* demuxer);

}  // namespace quillon

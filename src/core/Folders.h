#pragma once

#include <QString>

#include "core/Result.h"

namespace reelcast {

// Makes folder with each of its missing parents, as "mkdir -p" does. Fails with the
// FolderFailure of the first step that could not be made (ENOTDIR when a file stands in the way).
[[nodiscard]] TResult MakeFolder(const QString& folder);
// The same as an errno, for callers that keep the number itself: 0 when the folder is there
// afterwards.
[[nodiscard]] int MakeFolderPath(const QString& folder);

// Whether the program can write into folder (an absolute path). A folder not there yet is fine
// when it can be made. The failure's Why is in words that follow "the folder cannot be used: ".
[[nodiscard]] TResult FolderUsable(const QString& folder);

// A folder as the user typed it: outer spaces dropped, a leading "~" for the home folder, the path
// cleaned and ending in "/". Empty for text that names no absolute path.
QString TypedFolder(const QString& text);

// The system's words for an errno, starting in lower case so that they read inside a sentence
// ("permission denied").
QString SystemWords(int error);

}  // namespace reelcast

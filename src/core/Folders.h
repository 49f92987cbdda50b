#pragma once

#include <QString>

namespace reelcast {

// Makes folder with each of its missing parents, as "mkdir -p" does. 0 when the folder is there
// afterwards, else the errno of the step that failed (ENOTDIR when a file stands in the way).
int MakeFolderPath(const QString& folder);

// What stops the program from writing into folder (an absolute path), in words that follow "the
// folder cannot be used: "; empty when it can be used. A folder not there yet is fine when it
// can be made.
QString FolderProblem(const QString& folder);

// A folder as the user typed it: outer spaces dropped, a leading "~" for the home folder, the path
// cleaned and ending in "/". Empty for text that names no absolute path.
QString TypedFolder(const QString& text);

// The system's words for an errno, starting in lower case so that they read inside a sentence
// ("permission denied").
QString SystemWords(int error);

}  // namespace reelcast

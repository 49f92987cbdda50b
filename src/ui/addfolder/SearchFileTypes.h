#pragma once

#include <QString>
#include <vector>

namespace reelcast {

// A file type the folder search offers: its caption and its patterns ("*.avi;*.wmv").
struct TSearchFileType {
    QString Caption;
    QString Patterns;
};

// The groups of the media file table in order; the first is every supported file.
const std::vector<TSearchFileType>& SearchFileTypes();

}  // namespace reelcast

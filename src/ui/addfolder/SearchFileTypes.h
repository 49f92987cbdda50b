#pragma once

#include <QString>
#include <vector>

namespace reelcast {

// A file type the folder search offers: its caption and its patterns ("*.avi;*.wmv").
struct TSearchFileType {
    QString Caption;
    QString Patterns;
};

// The types in the order the dialog lists them; the first is every supported video file.
const std::vector<TSearchFileType>& SearchFileTypes();

}  // namespace reelcast

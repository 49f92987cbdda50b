#pragma once

// The media files the program opens, in one table: what the open dialog offers, what the folder
// search finds and what the desktop entry claims.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace reelcast {

enum class TTypeListing : std::uint8_t {
    Supported,
    // A name that other files use too (a VCD's .dat): offered only under its own caption, never
    // among the supported files nor claimed from the desktop.
    OwnCaptionOnly,
};

struct TMediaFileType {
    QString Extension;      // lower case, without the dot
    QStringList MimeTypes;  // as the shared MIME database names it, then other names it goes by
    QString Caption;        // of its group in the dialogs
    TTypeListing Listing = TTypeListing::Supported;
};

// Every type, in the order the dialogs list them.
const std::vector<TMediaFileType>& MediaFileTypes();

// A caption of the dialogs and the extensions it stands for, in table order.
struct TMediaFileGroup {
    QString Caption;
    QStringList Extensions;
};

// Every supported extension under "All Supported Video Files" first, then each caption's group.
std::vector<TMediaFileGroup> MediaFileGroups();

// What the desktop entry claims: the MIME types of the supported types, each once, in table order.
QStringList ClaimedMimeTypes();

}  // namespace reelcast

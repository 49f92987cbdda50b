/*
 * Holds the media types in one table and derives the other lists from it. MediaFileTypes flattens
 * the groups into one row for each extension, with the group's caption and listing repeated in it;
 * MediaFileGroups gathers the rows by caption again, and ClaimedMimeTypes collects their MIME
 * names. The order of the table carries through to all three results.
 */
#include "core/MediaFileTypes.h"

#include <initializer_list>

namespace reelcast {

namespace {

struct Entry {
    const char* extension;
    // An empty text gives an empty list, since the split in MediaFileTypes skips empty parts.
    const char* mimeTypes;  // ";" between names
};

struct Group {
    // The extensions in the brackets are plain text that nothing here compares with entries, so a
    // change to one needs the same change in the other.
    const char* caption;
    std::initializer_list<Entry> entries;
    TTypeListing listing = TTypeListing::Supported;
};

// Where a newer shared MIME database renamed a type, both names are claimed, so that the entry
// is offered on older desktops and newer ones alike.
const Group kGroups[] = {
    {"AVI Files(*.avi)", {{"avi", "video/x-msvideo;video/vnd.avi"}}},
    {"Windows Media Files(*.wmv, *.asf)",
     {{"wmv", "video/x-ms-wmv"}, {"asf", "application/vnd.ms-asf;video/x-ms-asf"}}},
    {"MPEG1/2 Files(*.mpg, *.mpeg, *.mpe, *.m2v)",
     {{"mpg", "video/mpeg"}, {"mpeg", "video/mpeg"}, {"mpe", "video/mpeg"}, {"m2v", "video/mpeg"}}},
    {"Quick Time Files(*.mov, *.qt)", {{"mov", "video/quicktime"}, {"qt", "video/quicktime"}}},
    {"DVD Files(*.vob)", {{"vob", "video/mpeg"}}},
    // Every VCD names its MPEG files .dat, and so do many programs their data.
    {"VCD Files(*.dat)", {{"dat", ""}}, TTypeListing::OwnCaptionOnly},
    {"Real Video(*.rmvb, *.rm)",
     {{"rmvb", "application/vnd.rn-realmedia"}, {"rm", "application/vnd.rn-realmedia"}}},
    {"MPEG4 Files(*.mp4, *.m4v)", {{"mp4", "video/mp4"}, {"m4v", "video/mp4;video/x-m4v"}}},
    {"Matroska Files(*.mkv, *.mka)", {{"mkv", "video/x-matroska"}, {"mka", "audio/x-matroska"}}},
    {"OGM Files(*.ogm,*.ogg)", {{"ogm", "video/x-ogm+ogg"}, {"ogg", "audio/ogg;video/ogg"}}},
    {"Flash Video Files(*.flv, *.f4v)", {{"flv", "video/x-flv"}, {"f4v", "video/mp4"}}},
    {"3GPP Video Files(*.3gp,*.3g2)", {{"3gp", "video/3gpp"}, {"3g2", "video/3gpp2"}}},
    {"WebM Files(*.webm)", {{"webm", "video/webm"}}},
    {"Ogg Video Files(*.ogv)", {{"ogv", "video/ogg"}}},
    {"MPEG Transport Streams(*.ts, *.mts, *.m2ts)",
     {{"ts", "video/mp2t"}, {"mts", "video/mp2t"}, {"m2ts", "video/mp2t"}}},
    {"DV Files(*.dv)", {{"dv", "video/dv"}}},
    {"MXF Files(*.mxf)", {{"mxf", "application/mxf"}}},
    // No MIME database names YUV4MPEG, so the desktop entry cannot claim it.
    {"YUV4MPEG Files(*.y4m)", {{"y4m", ""}}},
    {"Audio Files(*.mp3, *.wav, *.aac, *.m4a, *.ac3, *.flac, *.opus, *.oga, *.wma)",
     {{"mp3", "audio/mpeg"},
      {"wav", "audio/x-wav;audio/vnd.wave"},
      {"aac", "audio/aac"},
      {"m4a", "audio/mp4"},
      {"ac3", "audio/ac3"},
      {"flac", "audio/flac"},
      {"opus", "audio/x-opus+ogg"},
      {"oga", "audio/ogg"},
      {"wma", "audio/x-ms-wma"}}},
};

}  // namespace

const std::vector<TMediaFileType>& MediaFileTypes() {
    // Built at the first call and kept until the program ends, so the reference stays valid. The
    // language lets only one thread build it while others wait.
    static const std::vector<TMediaFileType> types = [] {
        std::vector<TMediaFileType> made;
        for (const Group& group : kGroups)
            for (const Entry& entry : group.entries)
                made.push_back(
                    {QString::fromLatin1(entry.extension),
                     QString::fromLatin1(entry.mimeTypes).split(u';', Qt::SkipEmptyParts),
                     QString::fromLatin1(group.caption), group.listing});
        return made;
    }();
    return types;
}

std::vector<TMediaFileGroup> MediaFileGroups() {
    std::vector<TMediaFileGroup> groups = {{QStringLiteral("All Supported Video Files"), {}}};
    for (const TMediaFileType& type : MediaFileTypes()) {
        // A type listed under its own caption only, such as dat, is left out here but still gets
        // its group below.
        if (type.Listing == TTypeListing::Supported)
            groups.front().Extensions.append(type.Extension);
        // Looking at the last group is enough because a caption's types stand together in the
        // table. The caption of the first group differs from avi's, so avi opens a new one; wmv
        // opens the next and asf joins it. Two neighbouring table groups with the same caption
        // would become one.
        if (groups.back().Caption != type.Caption)
            groups.push_back({type.Caption, {}});
        groups.back().Extensions.append(type.Extension);
    }
    return groups;
}

QStringList ClaimedMimeTypes() {
    QStringList claimed;
    for (const TMediaFileType& type : MediaFileTypes()) {
        // dat has no MIME names as it stands; this check would keep out one added to its row.
        if (type.Listing != TTypeListing::Supported)
            continue;
        for (const QString& mime : type.MimeTypes)
            if (!claimed.contains(mime))
                claimed.append(mime);
    }
    return claimed;
}

}  // namespace reelcast

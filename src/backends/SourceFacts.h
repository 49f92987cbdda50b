#pragma once

#include <QString>
#include <vector>

namespace reelcast {

// A chapter of a source or an output: seconds of its time line, and its title.
struct TChapter {
    double Start = 0;
    double End = 0;
    QString Title = {};
};

// The tags a source carries that an output keeps (its encoder is not among them).
struct TSourceTags {
    QString Title = {}, Date = {}, CreationTime = {}, Location = {}, Artist = {}, Comment = {};
};

// A subtitle stream of a source: its codec's name, whether it is pictures (DVD, Blu-ray), and
// what its tags call it.
struct TSubtitleInfo {
    QString Codec = {};
    bool Picture = false;
    QString Language = {}, Title = {};
};

// What a source file says of itself besides its picture and sound streams.
struct TSourceFacts {
    TSourceTags Tags;
    std::vector<TChapter> Chapters;        // in the order the file lists them
    std::vector<TSubtitleInfo> Subtitles;  // in the file's order
};

// The tags and chapters of the file at path, as libquillon reads its header; nothing for a file
// it cannot read.
TSourceFacts ReadSourceFacts(const QString& path);

// The chapters that fall within [from, to) of a source, on an output's time line where the
// source's second from lies at at: cut to that stretch, without the ones left shorter than a
// millisecond.
std::vector<TChapter> ChaptersWithin(const std::vector<TChapter>& chapters, double from, double to,
                                     double at);

}  // namespace reelcast

/*
 * Turns the fixed-size record that libquillon fills from a source file into Qt strings and
 * vectors, and moves chapters onto an output's time line. ReadSourceFacts passes its texts through
 * TextOf and bounds the counts before using them. ChaptersWithin works on the resulting list alone
 * and does not touch the file.
 */
#include "backends/SourceFacts.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <memory>

#include "quillon/quillon.h"

namespace reelcast {

namespace {

QString TextOf(const char* text, size_t size) {
    // strnlen stops at the field's size, so a text that fills its field without a closing null is
    // not read past its end.
    return QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, size))).trimmed();
}

}  // namespace

TSourceFacts ReadSourceFacts(const QString& path) {
    TSourceFacts facts;
    auto read = std::make_unique<SourceFacts>();
    if (quillon_read_source_facts(path.toUtf8().constData(), read.get()) != 0)
        return facts;
    TSourceTags& t = facts.Tags;
    t.Title = TextOf(read->title, sizeof read->title);
    t.Date = TextOf(read->date, sizeof read->date);
    t.CreationTime = TextOf(read->creation_time, sizeof read->creation_time);
    t.Location = TextOf(read->location, sizeof read->location);
    t.Artist = TextOf(read->artist, sizeof read->artist);
    t.Comment = TextOf(read->comment, sizeof read->comment);
    // The count is held to the range the loop may index: -1 gives no chapters and 70 gives 64.
    const int count = std::clamp(read->chapter_count, 0, 64);
    for (int i = 0; i < count; ++i) {
        const SourceChapter& c = read->chapters[i];
        // Negative times become 0, and so does NaN, since 0.0 is the first argument of std::max.
        facts.Chapters.push_back(
            {std::max(0.0, c.start), std::max(0.0, c.end), TextOf(c.title, sizeof c.title)});
    }
    const int subtitles = std::clamp(read->subtitle_count, 0, 16);
    for (int i = 0; i < subtitles; ++i) {
        const auto& s = read->subtitles[i];
        facts.Subtitles.push_back({TextOf(s.codec, sizeof s.codec), s.picture != 0,
                                   TextOf(s.language, sizeof s.language),
                                   TextOf(s.title, sizeof s.title)});
    }
    return facts;
}

std::vector<TChapter> ChaptersWithin(const std::vector<TChapter>& chapters, double from, double to,
                                     double at) {
    constexpr double kShortest = 1e-3;
    std::vector<TChapter> within;
    for (const TChapter& c : chapters) {
        const double start = std::max(c.Start, from), end = std::min(c.End, to);
        // A chapter outside the stretch gives a negative length and drops out here too. From 60 to
        // 100 with at 10, a chapter of 50 to 120 becomes 10 to 50, while one of 0 to 40 gives 40 -
        // 60 = -20 and is skipped.
        if (end - start < kShortest)
            continue;
        within.push_back({start - from + at, end - from + at, c.Title});
    }
    return within;
}

}  // namespace reelcast

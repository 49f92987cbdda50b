#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "backends/FrameGeometry.h"
#include "backends/OutputSettings.h"
#include "core/Settings.h"
#include "engine/SoundTrackChoice.h"
#include "engine/SubtitleChoice.h"

namespace reelcast {

constexpr int kMostJobs = 64;

// Exit statuses of reelcast-cli.
enum class TCliStatus : int {
    Done = 0,    // everything asked was converted (or printed)
    Failed = 1,  // a file could not be read or converted, or the program's data is missing
    Misuse = 2,  // the command line, a profile or a --set value cannot be used
};

// What reelcast-cli was asked to do.
struct CliOptions {
    bool help = false;
    bool version = false;
    bool listProfiles = false;
    QString showProfile;  // --show-profile: the entry or file whose parameters are printed
    bool scan = false;    // the FILEs are described, not converted
    bool dryRun = false;  // the tasks are described, nothing is written
    bool json = false;    // one JSON object per line on standard output
    QString profile;      // a catalogue entry "Category/Format/Profile", or a profile file
    QString outputDir;
    std::vector<std::pair<QString, QString>> sets;
    std::optional<TEdges> crop;
    bool cropAuto = false;          // --crop auto: each source's bars, found in its pictures
    std::optional<TZoomMode> zoom;  // none: the task's default
    TDeinterlace deinterlace = TDeinterlace::Auto;
    TSoundTracks soundTracks = TSoundTracks::Chosen;  // --audio-tracks; first: the chosen one
    std::vector<int> soundTrackNumbers;               // counted from 1, for Ticked
    TSubtitles subtitles = TSubtitles::None;          // --subtitles
    std::vector<int> subtitleNumbers;                 // counted from 1, for Ticked
    double splitTime = 0;
    int splitSizeMB = 0;
    double targetSizeMB = 0;                          // 0: the profile's bit rate
    std::vector<std::pair<double, double>> segments;  // -1: open
    bool wholeOne = false;
    bool merge = false;
    QString title, author, year, copyright, comment;
    bool noSourceTags = false;                  // the sources' own tags stay out of the outputs
    std::optional<TUsingDecodingMode> decoder;  // none: the settings' mode
    int jobs = 1;                               // tasks at once; 0: one per core
    bool quiet = false;                         // no progress lines
    bool noVerify = false;                      // outputs are not read back and checked
    bool verbose = false;                       // the libraries' own log lines
    QStringList files;
};

// The options, or a message saying what is wrong with the command line.
struct ParsedCommandLine {
    std::optional<CliOptions> options;
    QString error;
};

// arguments without the program's name.
ParsedCommandLine ParseCommandLine(const QStringList& arguments);

// Seconds from [[HH:]MM:]SS[.fraction] or plain seconds with a fraction; nullopt when it is
// neither or negative.
std::optional<double> ParseTime(const QString& text);

QString CliUsage();

// Every long option, with "--", in the order --help lists them.
QStringList CliLongOptions();

}  // namespace reelcast

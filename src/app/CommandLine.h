#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace reelcast {

// What reelcast-cli was asked to do.
struct CliOptions {
    bool listProfiles = false;
    QString profile;  // a catalogue entry "Category/Format/Profile", or a profile file
    QString outputDir;
    std::vector<std::pair<QString, QString>> sets;
    bool crop = false;
    int cropLeft = 0, cropTop = 0, cropRight = 0, cropBottom = 0;
    int zoom = -1;  // -1: the task's default
    double splitTime = 0;
    int splitSizeMB = 0;
    std::vector<std::pair<double, double>> segments;  // -1: open
    bool wholeOne = false;
    bool merge = false;
    QString title, author, year, copyright, comment;
    int decoder = -1;  // -1 the settings' mode, 0 auto, 1 built-in, 2 DirectShow
    bool quiet = false;
    QStringList files;
};

// The options, or a message saying what is wrong with the command line.
struct ParsedCommandLine {
    std::optional<CliOptions> options;
    QString error;
};

ParsedCommandLine ParseCommandLine(const QStringList& arguments);

// Seconds from "hh:mm:ss" or a plain number; nullopt when it is neither or negative.
std::optional<double> ParseTime(const QString& text);

QString CliUsage();

}  // namespace reelcast

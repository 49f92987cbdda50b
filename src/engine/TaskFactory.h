#pragma once

// Where every new task is made, for the command line and the windows alike: files, a profile and
// what is asked of them become checked tasks, and each file that cannot be used says why.
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "backends/FrameGeometry.h"
#include "core/Settings.h"
#include "engine/ConvertTask.h"

namespace reelcast {

// Why a file, or a task made of it, cannot be used.
enum class TTaskProblem : std::uint8_t {
    NotRegularFile,        // a folder, a FIFO, a device: never opened
    Unreadable,            // no decoder reads it
    CropLeavesNoPicture,   // of the source, at the profile's frame size and zoom
    SegmentOutsideSource,  // not a time, ending before it starts, or starting past the end
    TooManyPieces,         // more than kMostPieces, or a piece length that is no time
};

struct TTaskCheck {
    TTaskProblem Kind;
    QString Words;  // what is wrong, in words that follow the file's name
};

// Every reason the task as it stands cannot be converted as it asks: a crop (each item's, for a
// merge) that leaves no picture, a checked segment outside its source, more segments than
// kMostPieces. Empty when there is none.
std::vector<TTaskCheck> CheckTask(const TConvertTaskBase& task);

struct TTaskMetadata {
    QString Title, Author, Year, Rights, Comment;
};

// What new tasks are made with.
struct TTaskOptions {
    const TProfile* Profile = nullptr;  // each task takes a copy; no task is made without one
    QString OutputFolder;               // ending in "/"
    // The decoders the files are read with, by ReadSource or the analysis window.
    TUsingDecodingMode DecodingMode = TUsingDecodingMode::Automatic;
    std::optional<TEdges> Crop;               // none: the task's default
    std::optional<TZoomMode> Zoom;            // none: the task's default
    std::optional<TDeinterlace> Deinterlace;  // none: the task's default
    // The sound tracks each source keeps; Ticked with the tracks counted from 0.
    TSoundTracks SoundTracks = TSoundTracks::Chosen;
    std::vector<int> TickedSoundTracks;
    // The subtitle tracks each source keeps; Ticked with the tracks counted from 0.
    TSubtitles Subtitles = TSubtitles::None;
    std::vector<int> TickedSubtitles;
    std::vector<TSplitSegment> Segments;
    double SplitTime = 0;     // seconds of each piece; 0: not split by time
    int SplitSizeMB = 0;      // 0: not split by size
    double TargetSizeMB = 0;  // megabytes the output fits in; 0: the profile's bit rate
    bool WholeOne = false;
    TTaskMetadata Metadata;
    bool KeepSourceTags = true;
    // A task given no title is titled after its file (a merge is not).
    bool TitleAfterFile = false;
    // One task joins every usable file in order; it is not split.
    bool Merge = false;
};

struct TFileProblem {
    QString File;     // the path it was read by
    int Source = -1;  // its place among the sources MakeTasks was given, from 0; -1 from ReadSource
    TTaskProblem Kind;
    QString Words;  // what is wrong, in words that follow the file's name
};

// A file read for a task: the task, or why the file cannot be used.
struct TReadSource {
    std::unique_ptr<TVideoConvertTask> Task;
    std::optional<TFileProblem> Problem;
};

// Reads the file as a new task of its absolute path, with the decoders the mode allows.
TReadSource ReadSource(const QString& file, TUsingDecodingMode mode);

struct TNewTasks {
    std::vector<std::unique_ptr<TConvertTaskBase>> Tasks;
    std::vector<TFileProblem> Problems;  // in the files' order; their tasks are left out
};

// Makes the tasks of sources already read, in order: each with the profile, the options and an
// output in the output folder, or one merge of them all. A source whose task fails a check is
// left out with every reason. Nothing without a profile.
TNewTasks MakeTasks(std::vector<std::unique_ptr<TVideoConvertTask>> sources,
                    const TTaskOptions& options);

// "<folder><source's base name>.<ext>"
QString PlainOutputName(const QString& folder, const QString& source, const QString& ext);
// "<folder><first source's base name>(MergedVideo).<ext>"
QString MergedOutputName(const QString& folder, const QString& firstSource, const QString& ext);

}  // namespace reelcast

#pragma once

#include <QString>
#include <cstdint>

namespace reelcast {

// What went wrong with a job, kept as data so that every window and the command line can say it
// in its own place. The result code says which step failed; this says why.
enum class TFailureKind : std::uint8_t {
    None = 0,
    Stopped,            // stopped before the end; nothing was kept of the unfinished output
    NoSpace,            // no space left on the device
    OutputTooLarge,     // the output grew beyond what the file system allows in one file
    NameTooLong,        // Subject: the name
    OutputUnwritable,   // Subject: the output, Why: the system's words
    SourceMissing,      // Subject: the source
    SourceNotRegular,   // Subject: the source (a FIFO, a device, a folder)
    SourceUndecodable,  // Subject: the source
    SourceShrank,       // the source became shorter while it was read
    SourceIncomplete,   // decoding ended at Decoded seconds of Expected
    PluginUnavailable,  // Subject: the plug-in's file name, Why: what is wrong with it
    Refused,            // Why: what the job asks that cannot be done (a profile value, a segment)
    FolderUncreatable,  // Subject: the folder, Why: the system's words
    SourceUnreadable,   // Subject: the source, Why: the system's words (permission denied ...)
    StreamMissing,  // Why: what the output needs that the source lacks ("the source has no sound")
    OutputImplausible,  // Why: what makes it no real output (no stream in it, a time line of hours)
    OutputUnverified,   // Subject: the output, kept; Why: what reading it back found wrong
};

struct TFailure {
    TFailureKind Kind = TFailureKind::None;
    QString Subject;
    QString Why;
    double Decoded = 0, Expected = 0;

    bool IsSet() const { return Kind != TFailureKind::None; }
};

// Why folder could not be made; error is its errno, in either sign.
TFailure FolderFailure(int error, const QString& folder);

}  // namespace reelcast

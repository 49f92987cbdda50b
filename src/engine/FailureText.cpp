/*
 * Turns the way a task ended into one phrase for the user. The failure's kind is looked at first
 * because it knows the cause, and the coarser result supplies the words only when no kind was
 * recorded. Paths are cut to file names or shown whole depending on the case, and times go through
 * whole seconds. Nothing here keeps state, so calls need no order.
 */
#include "engine/FailureText.h"

#include <QFileInfo>

#include "profiles/TimeUtils.h"

namespace reelcast {

namespace {

QString NameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

// Negative times become 0 before the cast, since converting a negative double to an unsigned type
// is undefined. The fraction is dropped: 61.7 is passed on as 61.
QString Seconds(double seconds) {
    return SecondsToText(static_cast<uint32_t>(std::max(0.0, seconds)));
}

QString ResultText(TConvertResult result) {
    switch (result) {
        case TConvertResult::DecodingFailed:
            return QStringLiteral("decoding could not be started");
        case TConvertResult::OutputFailed:
            return QStringLiteral("the output file could not be opened");
        case TConvertResult::VideoFailed:
            return QStringLiteral("a picture could not be encoded");
        case TConvertResult::AudioFailed:
            return QStringLiteral("a sound block could not be encoded");
        case TConvertResult::CloseFailed:
            return QStringLiteral("an output could not be closed properly");
        case TConvertResult::Running:
            return QStringLiteral("the conversion did not finish");
        // Success leaves the switch for the empty string below, which callers take as nothing to
        // report.
        case TConvertResult::Finished:
            break;
    }
    return {};
}

}  // namespace

// A set kind wins over result: CloseFailed with OutputUnverified tells of the kept file, not of an
// output that could not be closed.
QString OutcomeText(TConvertResult result, const TFailure& f) {
    switch (f.Kind) {
        case TFailureKind::None:
            return ResultText(result);
        case TFailureKind::Stopped:
            return QStringLiteral("the conversion was stopped; the unfinished output was removed");
        case TFailureKind::NoSpace:
            return QStringLiteral("no space left on the device");
        case TFailureKind::OutputTooLarge:
            return QStringLiteral("the output grew larger than the file system allows");
        case TFailureKind::NameTooLong:
            return QStringLiteral("the name %1 is too long for the file system")
                .arg(NameOf(f.Subject));
        case TFailureKind::OutputUnwritable:
            // Both values go in with one arg call, so a file name that itself contains "%2" is not
            // filled in with the reason.
            return QStringLiteral("%1 could not be written (%2)").arg(NameOf(f.Subject), f.Why);
        case TFailureKind::SourceMissing:
            return QStringLiteral("the source file is missing");
        case TFailureKind::SourceNotRegular:
            return QStringLiteral("the source is not a regular file");
        case TFailureKind::SourceUndecodable:
            // Without a reason the words match those for DecodingFailed.
            return f.Why.isEmpty() ? QStringLiteral("decoding could not be started") : f.Why;
        case TFailureKind::SourceShrank:
            return QStringLiteral("the source became shorter while it was read");
        case TFailureKind::SourceIncomplete:
            return QStringLiteral("decoding ended at %1 of the source's %2")
                .arg(Seconds(f.Decoded), Seconds(f.Expected));
        case TFailureKind::PluginUnavailable:
            return QStringLiteral("the plug-in %1 could not be loaded: %2").arg(f.Subject, f.Why);
        case TFailureKind::Refused:
            return QStringLiteral("refused: %1").arg(f.Why);
        case TFailureKind::FolderUncreatable:
            return QStringLiteral("cannot create the folder %1: %2").arg(f.Subject, f.Why);
        case TFailureKind::SourceUnreadable:
            return QStringLiteral("the source file cannot be read: %1").arg(f.Why);
        case TFailureKind::StreamMissing:
        case TFailureKind::OutputImplausible:
            // Why is already a whole phrase for these kinds, such as "the source has no sound".
            return f.Why;
        case TFailureKind::OutputUnverified:
            // The full path is shown, as the user has to find the file left there.
            return QStringLiteral("%1 was kept but is wrong: %2").arg(f.Subject, f.Why);
    }
    return ResultText(result);
}

}  // namespace reelcast

/*
 * Compares the streams read back from a finished output with what it was given. VerifyOutput has
 * the file read and hands the result to ReadBackProblem, which stops at the first problem and
 * returns it as text; an empty text is what makes the output verified. The order of its checks
 * matters, as the later ones use streams the earlier ones made sure of. Nothing is kept between
 * calls.
 */
#include "engine/OutputVerification.h"

#include <algorithm>
#include <cmath>

namespace reelcast {

namespace {

// A stream may differ from what it was given by the encoder's rounding to its frames and
// blocks: half a second, or 2 % of a long one.
constexpr double kLengthSlack = 0.5, kLengthFraction = 0.02;
// Picture and sound that start further apart than this are heard out of step.
constexpr double kStartSlack = 0.1;

// A stream with a negative start counts as absent. The pointer leads into read.Streams, so it must
// not outlive read.
const TReadBackStream* FirstOf(const TReadBack& read, TReadBackKind kind) {
    for (const TReadBackStream& s : read.Streams)
        if (s.Kind == kind && s.Start >= 0)
            return &s;
    return nullptr;
}

// Uses the same condition as FirstOf, so the count is at least 1 whenever FirstOf finds a stream.
int CountOf(const TReadBack& read, TReadBackKind kind) {
    return static_cast<int>(
        std::count_if(read.Streams.begin(), read.Streams.end(),
                      [kind](const TReadBackStream& s) { return s.Kind == kind && s.Start >= 0; }));
}

QString LengthProblem(const TReadBackStream& stream, double start, double least, double end,
                      const QString& what) {
    // A start of -1, the default, counts as 0.
    const double planned = end - std::max(0.0, start);
    const double shortest = std::min(least, end) - std::max(0.0, start);
    const double length = stream.End - stream.Start;
    // The fraction takes over above 25 s: 60 s planned allows 1.2 s.
    const double slack = std::max(kLengthSlack, kLengthFraction * planned);
    // Any length from shortest to planned gives 0. With start 0, least 58 and end 60, a length of
    // 57 gives -1 and passes, while 55 gives -3 and is reported as 3.0 s shorter.
    const double off = length < shortest ? length - shortest : std::max(0.0, length - planned);
    if (std::abs(off) <= slack)
        return {};
    return QStringLiteral("%1 %2 s %3 than planned")
        .arg(what)
        .arg(std::abs(off), 0, 'f', 1)
        .arg(off < 0 ? QStringLiteral("shorter") : QStringLiteral("longer"));
}

}  // namespace

QString ReadBackProblem(const TReadBack& read, const TPlannedContent& planned) {
    if (!read.Opened)
        return QStringLiteral("the output does not open (%1)").arg(read.OpenError);
    const TReadBackStream* picture = FirstOf(read, TReadBackKind::Picture);
    const TReadBackStream* sound = FirstOf(read, TReadBackKind::Sound);
    if (planned.Pictures && !picture)
        return QStringLiteral("no picture in the output");
    if (planned.Sound && !sound)
        return QStringLiteral("no sound in the output");
    if (planned.Sound && CountOf(read, TReadBackKind::Sound) < planned.SoundTracks)
        return QStringLiteral("%1 of %2 sound tracks in the output")
            .arg(CountOf(read, TReadBackKind::Sound))
            .arg(planned.SoundTracks);
    if (read.Decode == TReadBackDecode::FirstSecondFailed)
        return QStringLiteral("the first second does not decode");
    // Both pointers are set here: a planned stream that was not found has already returned.
    if (planned.Pictures && planned.Sound) {
        const double apart = sound->Start - picture->Start;
        // With pictures planned from 0 and sound from 2, a read-back distance of 2.05 s passes and
        // 2.3 s is reported.
        const double plannedApart =
            std::max(0.0, planned.SoundStart) - std::max(0.0, planned.PictureStart);
        // Further apart than they were given; an encoder may well bring them closer.
        if (std::abs(apart) > std::abs(plannedApart) + kStartSlack)
            return QStringLiteral("picture and sound start %1 s apart")
                .arg(std::abs(apart), 0, 'f', 1);
    }
    if (planned.Pictures) {
        if (QString p = LengthProblem(
                *picture, planned.PictureStart,
                planned.PictureEndLeast > 0 ? planned.PictureEndLeast : planned.PictureEnd,
                planned.PictureEnd, QStringLiteral("picture"));
            !p.isEmpty())
            return p;
    }
    if (planned.Sound) {
        // Only the first sound stream is measured; further tracks are just counted above.
        if (QString p = LengthProblem(*sound, planned.SoundStart, planned.SoundEnd,
                                      planned.SoundEnd, QStringLiteral("sound"));
            !p.isEmpty())
            return p;
    }
    // Comes after the lengths, so a file that is also too short is reported as short.
    if (read.Decode == TReadBackDecode::LastSecondFailed)
        return QStringLiteral("the last second does not decode");
    return {};
}

QString VerificationText(const TOutputVerification& verification) {
    if (verification.Verified)
        return QStringLiteral("verified");
    if (!verification.Problem.isEmpty())
        return QStringLiteral("not verified: %1").arg(verification.Problem);
    return QStringLiteral("not checked");
}

TOutputVerification VerifyOutput(const QString& path, const TPlannedContent& planned) {
    TOutputVerification v;
    v.Path = path;
    v.Problem = ReadBackProblem(ReadBackOutput(path), planned);
    v.Verified = v.Problem.isEmpty();
    return v;
}

}  // namespace reelcast

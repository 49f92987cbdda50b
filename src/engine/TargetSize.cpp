#include "engine/TargetSize.h"

#include <algorithm>
#include <cmath>

#include "backends/EncoderObject.h"
#include "engine/ConversionPlan.h"
#include "engine/ConvertTask.h"
#include "profiles/Profile.h"
#include "profiles/TimeUtils.h"

namespace reelcast {

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
// Encoders in two passes land within a percent or two of the bit rate they are given, mostly
// below it: aiming just below keeps the file from going over. One pass overshoots by several.
constexpr double kAim = 0.995;
constexpr double kOnePassAim = 0.95;
constexpr double kHeaderBytes = 16 * 1024;
// Below this a picture is no longer worth looking at, whatever its size.
constexpr int kLeastVideoKbps = 32;

// The share of a file the container's own bytes take: headers of packets, indexes.
double ContainerShare(const QString& format) {
    if (format == u"mp4" || format == u"mov" || format == u"ipod" || format == u"psp" ||
        format == u"3gp")
        return 0.006;
    if (format == u"matroska" || format == u"webm")
        return 0.008;
    if (format == u"flv" || format == u"ogg")
        return 0.015;
    if (format == u"avi")
        return 0.025;
    return 0.04;  // MPEG program streams, ASF and the rest: packs and their headers
}

}  // namespace

TTargetBitrate BitrateForSize(double megabytes, double seconds, double audioKbps,
                              const QString& format, bool twoPasses) {
    TTargetBitrate t;
    const double aim = twoPasses ? kAim : kOnePassAim;
    if (!(megabytes > 0) || !(seconds > 0) || !std::isfinite(megabytes) || audioKbps < 0)
        return t;
    const double share = ContainerShare(format);
    const double payload = (megabytes * kMiB * aim - kHeaderBytes) * (1 - share);
    const double videoKbps = (payload * 8 / seconds) / 1000 - audioKbps;
    if (videoKbps >= kLeastVideoKbps && videoKbps < 1e6) {
        t.VideoKbps = static_cast<int>(std::floor(videoKbps));
        return t;
    }
    const double least =
        ((kLeastVideoKbps + audioKbps) * 1000 / 8 * seconds / (1 - share) + kHeaderBytes) / aim;
    t.SmallestMegabytes = std::ceil(least / kMiB * 10) / 10;
    return t;
}

TFailure FitToTargetSize(TConvertTaskBase& task, TConversionPlan& plan) {
    TFailure f;
    f.Kind = TFailureKind::Refused;
    TProfile& profile = task.Profile;
    TProfileItem* bitrate = profile.FindItem(QStringLiteral("b"));
    if (ProfileFlag(profile, "vn") || !bitrate) {
        f.Why = QStringLiteral("a size to fit in needs a profile whose picture has a bit rate");
        return f;
    }
    if (plan.Pieces || plan.SizeLimit > 0 ||
        std::any_of(plan.Runs.begin(), plan.Runs.end(),
                    [](const TPlannedRun& r) { return !r.Cuts.empty(); })) {
        f.Why = QStringLiteral("a size to fit in is for one output file, not for pieces");
        return f;
    }
    const double audio = ProfileFlag(profile, "an") ? 0 : ProfileNumber(profile, "ab");
    const bool twoPasses = EncodesInTwoPasses(profile);
    const TTargetBitrate fit =
        BitrateForSize(task.TargetSize, plan.TotalSeconds, audio, profile.Format, twoPasses);
    if (fit.VideoKbps == 0) {
        f.Why = QStringLiteral(
                    "%1 MB is too small for %2 of this profile's sound and picture; "
                    "the smallest size that fits is %3 MB")
                    .arg(task.TargetSize, 0, 'f', 1)
                    .arg(SecondsToText(static_cast<uint32_t>(plan.TotalSeconds)))
                    .arg(fit.SmallestMegabytes, 0, 'f', 1);
        return f;
    }
    bitrate->Value = QString::number(fit.VideoKbps);
    if (TProfileItem* rate = profile.FindItem(QStringLiteral("ratecontrol")))
        rate->Value = QStringLiteral("abr");
    if (twoPasses) {
        std::vector<TPlannedRun> runs;
        for (int pass = 1; pass <= 2; ++pass)
            for (TPlannedRun run : plan.Runs) {
                run.Pass = pass;
                if (pass == 2)
                    run.Before += plan.TotalSeconds;
                runs.push_back(std::move(run));
            }
        plan.Runs = std::move(runs);
        plan.TotalSeconds *= 2;
    }
    return {};
}

}  // namespace reelcast

#include "app/CommandLine.h"

#include <algorithm>
#include <cmath>

#include "profiles/TimeUtils.h"

namespace reelcast {

QString CliUsage() {
    return QStringLiteral(
        "Usage: reelcast-cli --list-profiles\n"
        "       reelcast-cli [options] FILE...\n"
        "       reelcast-cli --help | --version\n"
        "\n"
        "Converts each FILE (or all of them, merged into one output) with an output profile.\n"
        "\n"
        "  -p, --profile ENTRY|FILE   catalogue entry as listed, or a profile file\n"
        "                             (default: the first entry of the catalogue)\n"
        "  -o, --output-dir DIR       where the outputs go (default: the settings' folder)\n"
        "  --set KEY=VALUE            sets a profile parameter (repeatable)\n"
        "  --crop L,T,R,B             pixels cut off each edge of the source; auto: the bars\n"
        "                             found in its pictures\n"
        "  --zoom MODE                letterbox, full, panscan, 4:3 or 16:9\n"
        "  --deinterlace auto|on|off  makes interlaced pictures progressive: auto where the\n"
        "                             source is interlaced (default), on always, off never\n"
        "  --audio-tracks first|all|N[,N...]\n"
        "                             the sound tracks kept: the first (default), all, or\n"
        "                             those numbered (from 1, as the stream choice counts\n"
        "                             them); formats of one track take the first of them\n"
        "  --split-time SECONDS       one output per stretch of that length\n"
        "  --split-size MB            a new output file each time one reaches that size\n"
        "  --target-size MB           the output fits in that size: its picture's bit rate\n"
        "                             is worked out, in two passes where the codec can\n"
        "  --segment START-END        converts that part only (repeatable; hh:mm:ss or\n"
        "                             seconds, an empty side is open)\n"
        "  --whole-one                the segments go into one output\n"
        "  --merge                    all FILEs become one output\n"
        "  --title, --author, --year, --copyright, --comment TEXT\n"
        "                             metadata of the outputs\n"
        "  --no-source-tags           the sources' own tags (title, dates, place, artist,\n"
        "                             comment) stay out of the outputs\n"
        "  --decoder MODE             auto, builtin or directshow\n"
        "  --jobs N                   converts N files at once (default 1; 0: one\n"
        "                             per core)\n"
        "  --quiet                    no progress\n"
        "  --no-verify                the outputs are not read back and checked\n"
        "  --verbose                  the log lines of FFmpeg, GStreamer and the sound\n"
        "                             libraries, which are hidden otherwise\n"
        "  -h, --help                 this text\n"
        "  --version                  the version\n");
}

std::optional<double> ParseTime(const QString& text) {
    const QString t = text.trimmed();
    if (t.contains(u':')) {
        const double s = TextToSeconds(t);
        if (s < 0)
            return std::nullopt;
        return s;
    }
    bool ok = false;
    const double s = t.toDouble(&ok);
    if (!ok || !std::isfinite(s) || s < 0)
        return std::nullopt;
    return s;
}

ParsedCommandLine ParseCommandLine(const QStringList& arguments) {
    CliOptions o;
    ParsedCommandLine result;
    // Asking for help or the version needs nothing else and is answered whatever else is wrong.
    if (arguments.contains(QStringLiteral("-h")) || arguments.contains(QStringLiteral("--help"))) {
        o.help = true;
        result.options = o;
        return result;
    }
    if (arguments.contains(QStringLiteral("--version"))) {
        o.version = true;
        result.options = o;
        return result;
    }
    auto fail = [&result](const QString& message) {
        result.error = message;
        return result;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments[i];
        // Options with a value take it from the next argument or after "=".
        QString name = arg, inlineValue;
        bool hasInline = false;
        if (arg.startsWith(QStringLiteral("--")) && arg.contains(u'=')) {
            name = arg.section(u'=', 0, 0);
            inlineValue = arg.section(u'=', 1);
            hasInline = true;
        }
        auto value = [&](QString& out) {
            if (hasInline) {
                out = inlineValue;
                return true;
            }
            if (i + 1 >= arguments.size())
                return false;
            out = arguments[++i];
            return true;
        };
        QString v;
        if (name == u"--list-profiles") {
            o.listProfiles = true;
        } else if (name == u"-p" || name == u"--profile") {
            if (!value(o.profile))
                return fail(QStringLiteral("--profile needs a value"));
        } else if (name == u"-o" || name == u"--output-dir") {
            if (!value(o.outputDir))
                return fail(QStringLiteral("--output-dir needs a value"));
        } else if (name == u"--set") {
            if (!value(v) || !v.contains(u'=') || v.startsWith(u'='))
                return fail(QStringLiteral("--set needs KEY=VALUE"));
            o.sets.emplace_back(v.section(u'=', 0, 0), v.section(u'=', 1));
        } else if (name == u"--crop") {
            if (!value(v))
                return fail(QStringLiteral("--crop needs L,T,R,B"));
            o.cropAuto = v.trimmed().compare(u"auto", Qt::CaseInsensitive) == 0;
            if (o.cropAuto) {
                o.crop.reset();
                continue;
            }
            const QStringList parts = v.split(u',');
            int numbers[4];
            bool ok = parts.size() == 4;
            for (int k = 0; ok && k < 4; ++k) {
                numbers[k] = parts[k].trimmed().toInt(&ok);
                ok = ok && numbers[k] >= 0;
            }
            if (!ok)
                return fail(QStringLiteral("--crop needs four whole numbers: L,T,R,B"));
            o.crop = TEdges{numbers[0], numbers[1], numbers[2], numbers[3]};
        } else if (name == u"--zoom") {
            if (!value(v))
                return fail(QStringLiteral("--zoom needs a mode"));
            static const std::pair<const char*, TZoomMode> kModes[] = {
                {"letterbox", TZoomMode::LetterBox},
                {"full", TZoomMode::Full},
                {"panscan", TZoomMode::PanAndScan},
                {"4:3", TZoomMode::Aspect4x3},
                {"16:9", TZoomMode::Aspect16x9}};
            o.zoom.reset();
            for (const auto& [text, mode] : kModes)
                if (v.toLower() == QLatin1String(text))
                    o.zoom = mode;
            if (!o.zoom)
                return fail(QStringLiteral("--zoom takes letterbox, full, panscan, 4:3 or 16:9"));
        } else if (name == u"--deinterlace") {
            if (!value(v))
                return fail(QStringLiteral("--deinterlace needs auto, on or off"));
            static const std::pair<const char*, TDeinterlace> kChoices[] = {
                {"auto", TDeinterlace::Auto}, {"on", TDeinterlace::On}, {"off", TDeinterlace::Off}};
            const auto it = std::find_if(std::begin(kChoices), std::end(kChoices), [&](auto& c) {
                return v.toLower() == QLatin1String(c.first);
            });
            if (it == std::end(kChoices))
                return fail(QStringLiteral("--deinterlace takes auto, on or off"));
            o.deinterlace = it->second;
        } else if (name == u"--split-time") {
            if (!value(v))
                return fail(QStringLiteral("--split-time needs seconds"));
            const auto t = ParseTime(v);
            if (!t || *t < 1)
                return fail(QStringLiteral("--split-time needs at least 1 second"));
            o.splitTime = *t;
        } else if (name == u"--split-size") {
            if (!value(v))
                return fail(QStringLiteral("--split-size needs megabytes"));
            bool ok = false;
            o.splitSizeMB = v.toInt(&ok);
            if (!ok || o.splitSizeMB < 1)
                return fail(QStringLiteral("--split-size needs a whole number of megabytes"));
        } else if (name == u"--target-size") {
            if (!value(v))
                return fail(QStringLiteral("--target-size needs megabytes"));
            bool ok = false;
            o.targetSizeMB = v.toDouble(&ok);
            if (!ok || !std::isfinite(o.targetSizeMB) || o.targetSizeMB <= 0 ||
                o.targetSizeMB > 1024 * 1024)
                return fail(QStringLiteral("--target-size needs megabytes, above 0"));
        } else if (name == u"--jobs") {
            if (!value(v))
                return fail(QStringLiteral("--jobs needs a number"));
            bool ok = false;
            o.jobs = v.toInt(&ok);
            // More jobs than that only share the same cores and memory more thinly.
            if (!ok || o.jobs < 0 || o.jobs > kMostJobs)
                return fail(QStringLiteral("--jobs takes 0 (one per core) to %1").arg(kMostJobs));
        } else if (name == u"--segment") {
            if (!value(v) || !v.contains(u'-'))
                return fail(QStringLiteral("--segment needs START-END"));
            const QString from = v.section(u'-', 0, 0), to = v.section(u'-', 1);
            const auto start =
                from.trimmed().isEmpty() ? std::optional<double>(-1) : ParseTime(from);
            const auto end = to.trimmed().isEmpty() ? std::optional<double>(-1) : ParseTime(to);
            if (!start || !end || (*start >= 0 && *end >= 0 && *end <= *start))
                return fail(QStringLiteral("--segment %1: not a time range").arg(v));
            o.segments.emplace_back(*start, *end);
        } else if (name == u"--audio-tracks") {
            if (!value(v))
                return fail(QStringLiteral("--audio-tracks needs first, all or track numbers"));
            o.soundTrackNumbers.clear();
            if (v == u"first") {
                o.soundTracks = TSoundTracks::Chosen;
            } else if (v == u"all") {
                o.soundTracks = TSoundTracks::All;
            } else {
                o.soundTracks = TSoundTracks::Ticked;
                for (const QString& part : v.split(u',')) {
                    bool ok = false;
                    const int n = part.trimmed().toInt(&ok);
                    if (!ok || n < 1 || n > 16)
                        return fail(QStringLiteral("--audio-tracks %1: not first, all or track "
                                                   "numbers from 1 to 16")
                                        .arg(v));
                    if (std::find(o.soundTrackNumbers.begin(), o.soundTrackNumbers.end(), n) ==
                        o.soundTrackNumbers.end())
                        o.soundTrackNumbers.push_back(n);
                }
            }
        } else if (name == u"--whole-one") {
            o.wholeOne = true;
        } else if (name == u"--merge") {
            o.merge = true;
        } else if (name == u"--title" || name == u"--author" || name == u"--year" ||
                   name == u"--copyright" || name == u"--comment") {
            QString* field = name == u"--title"       ? &o.title
                             : name == u"--author"    ? &o.author
                             : name == u"--year"      ? &o.year
                             : name == u"--copyright" ? &o.copyright
                                                      : &o.comment;
            if (!value(*field))
                return fail(QStringLiteral("%1 needs a text").arg(name));
        } else if (name == u"--no-source-tags") {
            o.noSourceTags = true;
        } else if (name == u"--decoder") {
            if (!value(v))
                return fail(QStringLiteral("--decoder needs a mode"));
            static const std::pair<const char*, TUsingDecodingMode> kModes[] = {
                {"auto", TUsingDecodingMode::Automatic},
                {"builtin", TUsingDecodingMode::BuiltInOnly},
                {"directshow", TUsingDecodingMode::DirectShowOnly}};
            o.decoder.reset();
            for (const auto& [text, mode] : kModes)
                if (v.toLower() == QLatin1String(text))
                    o.decoder = mode;
            if (!o.decoder)
                return fail(QStringLiteral("--decoder takes auto, builtin or directshow"));
        } else if (name == u"--quiet") {
            o.quiet = true;
        } else if (name == u"--no-verify") {
            o.noVerify = true;
        } else if (name == u"--verbose") {
            o.verbose = true;
        } else if (arg.startsWith(u'-') && arg != u"-") {
            return fail(QStringLiteral("unknown option %1").arg(arg));
        } else {
            o.files << arg;
        }
    }
    const int splits = (o.splitTime > 0) + (o.splitSizeMB > 0) + !o.segments.empty();
    if (splits > 1)
        return fail(QStringLiteral("--split-time, --split-size and --segment exclude each other"));
    if (o.wholeOne && o.segments.empty())
        return fail(QStringLiteral("--whole-one goes with --segment"));
    if (o.merge && splits > 0)
        return fail(QStringLiteral("--merge cannot be split"));
    if (o.targetSizeMB > 0 &&
        (o.splitTime > 0 || o.splitSizeMB > 0 || (!o.segments.empty() && !o.wholeOne)))
        return fail(QStringLiteral("--target-size is for one output file: it cannot be split"));
    if (!o.listProfiles && o.files.isEmpty())
        return fail(QStringLiteral("no FILE to convert"));
    result.options = o;
    return result;
}

}  // namespace reelcast

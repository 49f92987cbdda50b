/*
 * Turns the argument list into a filled CliOptions or one message saying what is wrong. A single
 * table names each option, its value and the function that reads it; the Qt parser's setup, the
 * search for missing values, the applying of values and the list of long names all work from that
 * table. ParseCommandLine runs in a fixed order: missing values, Qt's parse, help or version,
 * parse errors, the values one by one, then the rules between options. The first problem found
 * ends the run through these steps.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <functional>

#include "backends/TimeText.h"

namespace reelcast {

namespace {

// Reads an option's value into the options; the words of what is wrong with it, else empty.
using TApply = std::function<QString(CliOptions&, const QString&)>;

// One option: its names, the name of its value (empty for a switch) and how the value is read.
// Repeated options are applied once per value, in the order given.
struct TOptionRow {
    // The first name is the one used to ask the parser for the option; the others are aliases.
    // Names of one letter are written with a single dash.
    QStringList names;
    // Also shown in the message about a missing value, so it should read well there.
    QString valueName;
    // For a switch this is called once, with an empty string.
    TApply apply;
};

// Each call starts afresh, so the last --crop wins: a later "auto" drops earlier numbers, and
// later numbers turn auto off.
QString ApplyCrop(CliOptions& o, const QString& v) {
    o.cropAuto = v.trimmed().compare(u"auto", Qt::CaseInsensitive) == 0;
    o.crop.reset();
    if (o.cropAuto)
        return {};
    const QStringList parts = v.split(u',');
    int numbers[4];
    bool ok = parts.size() == 4;
    // The loop stops at the first part that is not a number or is negative, so "8,0,x,0" ends at
    // the third part. All four numbers are set whenever ok is still true afterwards.
    for (int k = 0; ok && k < 4; ++k) {
        numbers[k] = parts[k].trimmed().toInt(&ok);
        ok = ok && numbers[k] >= 0;
    }
    if (!ok)
        return QStringLiteral("--crop needs four whole numbers: L,T,R,B, or auto");
    o.crop = TEdges{numbers[0], numbers[1], numbers[2], numbers[3]};
    return {};
}

// A value of a fixed list, without regard to case.
template <typename T, size_t N>
std::optional<T> Choice(const std::pair<const char*, T> (&choices)[N], const QString& v) {
    // A plain search in list order. An empty result means no match, and the caller words the
    // message because only it knows the option's name.
    for (const auto& [text, value] : choices)
        if (v.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

QString ApplyZoom(CliOptions& o, const QString& v) {
    static const std::pair<const char*, TZoomMode> kModes[] = {{"letterbox", TZoomMode::LetterBox},
                                                               {"full", TZoomMode::Full},
                                                               {"panscan", TZoomMode::PanAndScan},
                                                               {"4:3", TZoomMode::Aspect4x3},
                                                               {"16:9", TZoomMode::Aspect16x9}};
    // The optional is stored as it comes: an unknown word empties it, and that emptiness selects
    // the error text below.
    o.zoom = Choice(kModes, v);
    return o.zoom ? QString()
                  : QStringLiteral("--zoom takes letterbox, full, panscan, 4:3 or 16:9");
}

QString ApplyDeinterlace(CliOptions& o, const QString& v) {
    static const std::pair<const char*, TDeinterlace> kChoices[] = {
        {"auto", TDeinterlace::Auto}, {"on", TDeinterlace::On}, {"off", TDeinterlace::Off}};
    // Held in a local first because the option itself is a plain value with no empty state; a
    // refused word leaves it unchanged.
    const auto choice = Choice(kChoices, v);
    if (!choice)
        return QStringLiteral("--deinterlace takes auto, on or off");
    o.deinterlace = *choice;
    return {};
}

QString ApplyDecoder(CliOptions& o, const QString& v) {
    static const std::pair<const char*, TUsingDecodingMode> kModes[] = {
        {"auto", TUsingDecodingMode::Automatic},
        {"builtin", TUsingDecodingMode::BuiltInOnly},
        {"directshow", TUsingDecodingMode::DirectShowOnly}};
    o.decoder = Choice(kModes, v);
    return o.decoder ? QString() : QStringLiteral("--decoder takes auto, builtin or directshow");
}

QString ApplySoundTracks(CliOptions& o, const QString& v) {
    // Numbers from an earlier --audio-tracks are dropped, so repeating the option replaces the
    // choice instead of adding to it.
    o.soundTrackNumbers.clear();
    // Unlike the values read through Choice, these words must be in lower case; "First" would go
    // on to be read as a number and be refused.
    if (v == u"first") {
        o.soundTracks = TSoundTracks::Chosen;
        return {};
    }
    if (v == u"all") {
        o.soundTracks = TSoundTracks::All;
        return {};
    }
    o.soundTracks = TSoundTracks::Ticked;
    for (const QString& part : v.split(u',')) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        // An empty part fails the conversion too, so "1,,2" and a trailing comma are refused.
        if (!ok || n < 1 || n > 16)
            return QStringLiteral("--audio-tracks %1: not first, all or track numbers from 1 to 16")
                .arg(v);
        // Duplicates are dropped and the order typed is kept: "2,1,2" gives 2, 1.
        if (std::find(o.soundTrackNumbers.begin(), o.soundTrackNumbers.end(), n) ==
            o.soundTrackNumbers.end())
            o.soundTrackNumbers.push_back(n);
    }
    return {};
}

// Follows the same pattern as ApplySoundTracks: the last use wins, the two words are matched
// exactly, and otherwise a list of numbers is read.
QString ApplySubtitles(CliOptions& o, const QString& v) {
    o.subtitleNumbers.clear();
    if (v == u"none") {
        o.subtitles = TSubtitles::None;
        return {};
    }
    if (v == u"all") {
        o.subtitles = TSubtitles::All;
        return {};
    }
    o.subtitles = TSubtitles::Ticked;
    for (const QString& part : v.split(u',')) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 1 || n > 16)
            return QStringLiteral("--subtitles %1: not none, all or track numbers from 1 to 16")
                .arg(v);
        // A repeated number is ignored, so each track is listed once, where it was first named.
        if (std::find(o.subtitleNumbers.begin(), o.subtitleNumbers.end(), n) ==
            o.subtitleNumbers.end())
            o.subtitleNumbers.push_back(n);
    }
    return {};
}

QString ApplySegment(CliOptions& o, const QString& v) {
    // The dash between the times; none inside them, as no time is negative.
    if (!v.contains(u'-'))
        return QStringLiteral("--segment needs START-END");
    // Splits at the first dash: "1:00-2:00" gives "1:00" and "2:00", while "-1:30" gives an empty
    // start and "1:30". Any further dash stays in the second part and is left for ParseTime to
    // judge.
    const QString from = v.section(u'-', 0, 0), to = v.section(u'-', 1);
    // -1 stands for an open side. It is kept apart from an empty optional, which means the text
    // could not be read as a time.
    const auto start = from.trimmed().isEmpty() ? std::optional<double>(-1) : ParseTime(from);
    const auto end = to.trimmed().isEmpty() ? std::optional<double>(-1) : ParseTime(to);
    // The order of the two times matters only when both are given. An end equal to the start is
    // refused as well, since the part would have no length.
    if (!start || !end || (*start >= 0 && *end >= 0 && *end <= *start))
        return QStringLiteral(
                   "--segment %1: not a time range ([[HH:]MM:]SS[.fraction], an "
                   "empty side is open)")
            .arg(v);
    // Appended, so each --segment adds a part in the order typed, where most other options replace
    // their earlier value.
    o.segments.emplace_back(*start, *end);
    return {};
}

QString ApplySplitTime(CliOptions& o, const QString& v) {
    const auto t = ParseTime(v);
    // The test for an empty result comes first because reading the value of an empty optional is
    // undefined. The minimum also keeps splitTime above 0, which is how ParseCommandLine tells
    // that the option was given.
    if (!t || *t < 1)
        return QStringLiteral(
                   "--split-time %1: needs a time of at least 1 second "
                   "([[HH:]MM:]SS[.fraction])")
            .arg(v);
    o.splitTime = *t;
    return {};
}

QString ApplySplitSize(CliOptions& o, const QString& v) {
    bool ok = false;
    // The number is stored before it is checked. That does no harm, as a message returned here
    // makes ParseCommandLine give up these options altogether.
    o.splitSizeMB = v.toInt(&ok);
    if (!ok || o.splitSizeMB < 1)
        return QStringLiteral("--split-size needs a whole number of megabytes");
    return {};
}

QString ApplyTargetSize(CliOptions& o, const QString& v) {
    bool ok = false;
    o.targetSizeMB = v.toDouble(&ok);
    if (!ok || !std::isfinite(o.targetSizeMB) || o.targetSizeMB <= 0 ||
        o.targetSizeMB > 1024 * 1024)
        return QStringLiteral("--target-size needs megabytes, above 0");
    return {};
}

QString ApplyJobs(CliOptions& o, const QString& v) {
    bool ok = false;
    o.jobs = v.toInt(&ok);
    // More jobs than that only share the same cores and memory more thinly.
    if (!ok || o.jobs < 0 || o.jobs > kMostJobs)
        return QStringLiteral("--jobs takes 0 (one per core) to %1").arg(kMostJobs);
    return {};
}

QString ApplySet(CliOptions& o, const QString& v) {
    // An equals sign at the very start would mean an empty key. An empty value is accepted, as in
    // "key=".
    if (!v.contains(u'=') || v.startsWith(u'='))
        return QStringLiteral("--set needs KEY=VALUE");
    // Only the first equals sign divides, so "a=b=c" sets key "a" to "b=c". Whether the key exists
    // in a profile is not checked here.
    o.sets.emplace_back(v.section(u'=', 0, 0), v.section(u'=', 1));
    return {};
}

// Builds a reader for any text option from a pointer to its field. The text is stored unchanged,
// and a repeated option keeps the last value.
TApply Text(QString CliOptions::*field) {
    return [field](CliOptions& o, const QString& v) {
        o.*field = v;
        return QString();
    };
}

// The counterpart of Text for options without a value; it can only turn a field on, so the field's
// default has to be false for the switch to matter.
TApply Switch(bool CliOptions::*field) {
    return [field](CliOptions& o, const QString&) {
        o.*field = true;
        return QString();
    };
}

// Every option of reelcast-cli, in the order of the help text.
const std::vector<TOptionRow>& OptionTable() {
    // Built on the first call and unchanged afterwards, so pointers to its rows stay good for the
    // rest of the program. A new option needs a row here and its own lines in CliUsage, which is
    // written by hand.
    static const std::vector<TOptionRow> table = {
        {{"list-profiles"}, {}, Switch(&CliOptions::listProfiles)},
        {{"show-profile", "list-keys"}, "ENTRY|FILE", Text(&CliOptions::showProfile)},
        {{"scan"}, {}, Switch(&CliOptions::scan)},
        {{"dry-run"}, {}, Switch(&CliOptions::dryRun)},
        {{"json"}, {}, Switch(&CliOptions::json)},
        {{"p", "profile"}, "ENTRY|FILE", Text(&CliOptions::profile)},
        {{"o", "output-dir"}, "DIR", Text(&CliOptions::outputDir)},
        {{"set"}, "KEY=VALUE", ApplySet},
        {{"crop"}, "L,T,R,B|auto", ApplyCrop},
        {{"zoom"}, "MODE", ApplyZoom},
        {{"deinterlace"}, "auto|on|off", ApplyDeinterlace},
        {{"audio-tracks"}, "first|all|N[,N...]", ApplySoundTracks},
        {{"subtitles"}, "none|all|N[,N...]", ApplySubtitles},
        {{"split-time"}, "TIME", ApplySplitTime},
        {{"split-size"}, "MB", ApplySplitSize},
        {{"target-size"}, "MB", ApplyTargetSize},
        {{"segment"}, "START-END", ApplySegment},
        {{"whole-one"}, {}, Switch(&CliOptions::wholeOne)},
        {{"merge"}, {}, Switch(&CliOptions::merge)},
        {{"title"}, "TEXT", Text(&CliOptions::title)},
        {{"author"}, "TEXT", Text(&CliOptions::author)},
        {{"year"}, "TEXT", Text(&CliOptions::year)},
        {{"copyright"}, "TEXT", Text(&CliOptions::copyright)},
        {{"comment"}, "TEXT", Text(&CliOptions::comment)},
        {{"no-source-tags"}, {}, Switch(&CliOptions::noSourceTags)},
        {{"decoder"}, "MODE", ApplyDecoder},
        {{"jobs"}, "N", ApplyJobs},
        {{"quiet"}, {}, Switch(&CliOptions::quiet)},
        {{"no-verify"}, {}, Switch(&CliOptions::noVerify)},
        {{"verbose"}, {}, Switch(&CliOptions::verbose)},
        {{"h", "help"}, {}, Switch(&CliOptions::help)},
        {{"version"}, {}, Switch(&CliOptions::version)},
    };
    return table;
}

QString Dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Takes a name without dashes and matches aliases as well as first names. The result points into
// the static table and is null for an unknown name.
const TOptionRow* FindOption(const QString& name) {
    for (const TOptionRow& row : OptionTable())
        if (row.names.contains(name))
            return &row;
    return nullptr;
}

// The name an argument gives an option ("--title", "--title=x", "-p", "-pX"), or empty.
QString OptionNameOf(const QString& arg, bool& inlineValue) {
    // Set on every path, so the caller never sees a value left over from the previous argument.
    inlineValue = false;
    if (arg.startsWith(QStringLiteral("--")) && arg.size() > 2) {
        // In "--title=x" the equals sign is at 7, so the name is the 5 characters from position 2:
        // "title". Without one, a length of -1 takes all the rest.
        const qsizetype eq = arg.indexOf(u'=');
        inlineValue = eq > 0;
        return arg.mid(2, eq > 0 ? eq - 2 : -1);
    }
    // One letter after a single dash is the name and anything behind it the value, so "-pX" is
    // option p with X. "-1" and a lone "--" do not match and give an empty name.
    if (arg.size() >= 2 && arg[0] == u'-' && arg[1].isLetter()) {
        inlineValue = arg.size() > 2;
        return arg.mid(1, 1);
    }
    return {};
}

// What the next argument would be taken for: an option, never a value. A leading dash with a
// digit ("-1", "-0:30" as a segment's open start) is a value.
bool LooksLikeOption(const QString& arg) {
    // A lone "-" is too short to match, so it can be an option's value; as a file name it is
    // refused in ParseCommandLine.
    return arg == u"--" ||
           (arg.size() >= 2 && arg[0] == u'-' && (arg[1].isLetter() || arg[1] == u'-'));
}

}  // namespace

// The texts here repeat limits and defaults held elsewhere in the code, so a change to an option's
// values has to be made in both places.
QString CliUsage() {
    return QStringLiteral(
        "Usage: reelcast-cli [options] FILE...\n"
        "       reelcast-cli --list-profiles | --show-profile ENTRY|FILE\n"
        "       reelcast-cli --scan FILE...\n"
        "       reelcast-cli --help | --version\n"
        "\n"
        "Converts each FILE (or all of them, merged into one output) with an output profile.\n"
        "The path of each file written is printed on standard output as it is complete.\n"
        "\n"
        "  --list-profiles            the catalogue's entries, their files and extensions\n"
        "  --show-profile ENTRY|FILE  the profile's parameters: key, name, type, default,\n"
        "                             range and choices (also --list-keys)\n"
        "  --scan                     what each FILE holds: container, length, streams\n"
        "  --dry-run                  the tasks as they would run; nothing is written\n"
        "  --json                     one JSON object per line on standard output (see the\n"
        "                             manual page for the events)\n"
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
        "  --subtitles none|all|N[,N...]\n"
        "                             the subtitle tracks kept: none (default), all, or those\n"
        "                             numbered (from 1, as the stream choice counts them)\n"
        "  --split-time TIME          one output per stretch of that length\n"
        "  --split-size MB            a new output file each time one reaches that size\n"
        "  --target-size MB           the output fits in that size: its picture's bit rate\n"
        "                             is worked out, in two passes where the codec can\n"
        "  --segment START-END        converts that part only (repeatable; an empty side is\n"
        "                             open)\n"
        "  --whole-one                the segments go into one output\n"
        "  --merge                    all FILEs become one output\n"
        "  --title, --author, --year, --copyright, --comment TEXT\n"
        "                             metadata of the outputs\n"
        "  --no-source-tags           the sources' own tags (title, dates, place, artist,\n"
        "                             comment) stay out of the outputs\n"
        "  --decoder MODE             auto, builtin or directshow\n"
        "  --jobs N                   converts N files at once (default 1; 0: one\n"
        "                             per core)\n"
        "  --quiet                    no progress and no summary\n"
        "  --no-verify                the outputs are not read back and checked\n"
        "  --verbose                  the log lines of FFmpeg, GStreamer and the sound\n"
        "                             libraries, which are hidden otherwise\n"
        "  -h, --help                 this text\n"
        "  --version                  the version\n"
        "  --                         what follows is FILEs, even where it starts with -\n"
        "\n"
        "Times are [[HH:]MM:]SS[.fraction] or seconds: 1:00, 90.5, 0:00:01.5.\n"
        "Exit status: 0 all done, 1 a file failed or was skipped, 2 the command line,\n"
        "the profile or a --set value cannot be used.\n");
}

// Aliases such as --list-keys are included; the one-letter names are left out.
QStringList CliLongOptions() {
    QStringList names;
    for (const TOptionRow& row : OptionTable())
        for (const QString& name : row.names)
            if (name.size() > 1)
                names << QStringLiteral("--") + name;
    return names;
}

std::optional<double> ParseTime(const QString& text) {
    return ParseTimeText(text);
}

// Never prints or exits itself. The result carries either the options or an error, and the caller
// decides what to do with it.
ParsedCommandLine ParseCommandLine(const QStringList& arguments) {
    ParsedCommandLine result;
    // Returns a copy of result with only the message added. The options are filled in just before
    // a successful return, so they are still unset whenever this is called.
    auto fail = [&result](const QString& message) {
        result.error = message;
        return result;
    };

    QCommandLineParser parser;
    // This mode reads "-pX" as option p with value X, the same reading OptionNameOf gives. The two
    // must agree, or the search for missing values would judge arguments differently from the
    // parser.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // Options may also stand after the files: "a.avi --merge" works like "--merge a.avi".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // addOption refuses a name that is already taken, so a clash between table rows shows up on
    // every run and not only when that option is used.
    for (const TOptionRow& row : OptionTable())
        if (!parser.addOption(QCommandLineOption(row.names, {}, row.valueName)))
            return fail(QStringLiteral("the option table names %1 twice").arg(row.names.first()));

    // An option that needs a value never takes the next option as it ("--title --help").
    QString missing;
    // Everything after a bare "--" is a file name, so the search ends there.
    for (qsizetype i = 0; i < arguments.size() && arguments[i] != u"--"; ++i) {
        bool inlineValue = false;
        const QString name = OptionNameOf(arguments[i], inlineValue);
        const TOptionRow* row = name.isEmpty() ? nullptr : FindOption(name);
        // Unknown names are left for the parser to report. Switches need no value, and an inline
        // one, even the empty one in "--title=", counts as given.
        if (!row || row->valueName.isEmpty() || inlineValue)
            continue;
        // Reached for an option whose value must be the next argument. "--segment -1:30" passes
        // because a digit follows the dash; "--title --help" and a final "--title" are reported.
        if (i + 1 >= arguments.size() || LooksLikeOption(arguments[i + 1])) {
            missing = QStringLiteral("%1 needs a value (%2)").arg(Dashed(name), row->valueName);
            break;
        }
        ++i;
    }
    // The parser expects the program's name as the first entry and skips it, so one is put in
    // front. parse is used because process would print its own message and end the program on an
    // error.
    const bool parsed = missing.isEmpty() && parser.parse(QStringList{"reelcast-cli"} + arguments);

    // Asking for help or the version needs nothing else and is answered whatever else is wrong.
    CliOptions o;
    if (missing.isEmpty()) {
        // The names come back as they were typed, so both spellings of help have to be looked for.
        // This is done before the parse result is tested, and help wins over version when both are
        // given.
        const QStringList seen = parser.optionNames();
        if (seen.contains(u"h") || seen.contains(u"help")) {
            o.help = true;
            result.options = o;
            return result;
        }
        if (seen.contains(u"version")) {
            o.version = true;
            result.options = o;
            return result;
        }
    }
    // A missing value comes before everything else, since the parser has not run in that case and
    // has no errors to offer.
    if (!missing.isEmpty())
        return fail(missing);
    if (!parsed) {
        // Qt names an option without its dashes; the user typed them.
        if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty())
            return fail(QStringLiteral("unknown option %1").arg(Dashed(unknown.first())));
        QString words = parser.errorText();
        static const QRegularExpression kNamed(
            QStringLiteral(R"(^Unexpected value after '([^']+)')"));
        // Qt's message is reworded only if it matches this English pattern; any other text is
        // passed on unchanged.
        if (const auto m = kNamed.match(words); m.hasMatch())
            words = QStringLiteral("%1 takes no value").arg(m.captured(1));
        return fail(words);
    }

    // Options are applied in table order, not in the order typed; only the repeated values of one
    // option keep their typed order. A reader should therefore not depend on what another option
    // has set.
    for (const TOptionRow& row : OptionTable()) {
        const QString& name = row.names.first();
        if (!parser.isSet(name))
            continue;
        const QStringList values =
            row.valueName.isEmpty() ? QStringList{QString()} : parser.values(name);
        for (const QString& value : values)
            if (const QString problem = row.apply(o, value); !problem.isEmpty())
                return fail(problem);
    }
    // Includes whatever followed "--", so a file named "-" is refused there too.
    o.files = parser.positionalArguments();
    if (o.files.contains(QStringLiteral("-")))
        return fail(QStringLiteral("- (standard input) is not supported: name a file"));

    // Each kind of split counts once, however often it is used: three --segment options make 1,
    // and --segment with --split-time makes 2.
    const int splits = (o.splitTime > 0) + (o.splitSizeMB > 0) + !o.segments.empty();
    if (splits > 1)
        return fail(QStringLiteral("--split-time, --split-size and --segment exclude each other"));
    if (o.wholeOne && o.segments.empty())
        return fail(QStringLiteral("--whole-one goes with --segment"));
    // This covers --segment as well, even when --whole-one would join the parts again.
    if (o.merge && splits > 0)
        return fail(QStringLiteral("--merge cannot be split"));
    // Segments go with a target size only when --whole-one joins them; without it even a single
    // segment is refused.
    if (o.targetSizeMB > 0 &&
        (o.splitTime > 0 || o.splitSizeMB > 0 || (!o.segments.empty() && !o.wholeOne)))
        return fail(QStringLiteral("--target-size is for one output file: it cannot be split"));
    // Counts the modes that replace a normal conversion; with none of them the FILEs are
    // converted.
    const int modes = o.listProfiles + !o.showProfile.isEmpty() + o.scan + o.dryRun;
    if (modes > 1)
        return fail(QStringLiteral(
            "--list-profiles, --show-profile, --scan and --dry-run exclude each other"));
    // At most one mode is left by now, so if it is not --list-profiles it must be --show-profile,
    // and the message names the right one.
    if ((o.listProfiles || !o.showProfile.isEmpty()) && !o.files.isEmpty())
        return fail(QStringLiteral("%1 takes no FILE")
                        .arg(o.listProfiles ? "--list-profiles" : "--show-profile"));
    // Scanning, a dry run and converting all need at least one FILE; a dry run shares the wording
    // of a conversion.
    if (!o.listProfiles && o.showProfile.isEmpty() && o.files.isEmpty())
        return fail(o.scan ? QStringLiteral("no FILE to scan")
                           : QStringLiteral("no FILE to convert"));
    result.options = o;
    return result;
}

}  // namespace reelcast

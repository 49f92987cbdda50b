/*
 * Checks how argument lists turn into settings, for the command-line program and for the one with
 * a window. ParseCommandLine gives back either filled options or an error text, so a test looks at
 * options first and reads through it after. Single options are tried on their own, tables cover
 * refusals and precedence, and ParseTime is tested directly because segments and split times use
 * the same notation. The usage text is compared with the options too, so that help and parser stay
 * in step.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/WindowCommandLine.h"
#include "support/QtPrint.h"

using namespace reelcast;

// Puts the ways of passing a value into one list: a short name, a name joined to its value by an
// equals sign, and a name followed by its value. Parsing them together also shows that no option
// swallows its neighbour: the flag --quiet stands before --jobs, and both must take effect.
TEST(CommandLineTest, ReadsEveryOption) {
    const ParsedCommandLine p = ParseCommandLine({"-p",
                                                  "General Video/AVI/x",
                                                  "--output-dir=/out",
                                                  "--set",
                                                  "b=900",
                                                  "--set",
                                                  "ab=96",
                                                  "--crop",
                                                  "8,4,8,4",
                                                  "--zoom",
                                                  "16:9",
                                                  "--segment",
                                                  "10-00:00:20",
                                                  "--segment",
                                                  "30-",
                                                  "--whole-one",
                                                  "--title",
                                                  "T",
                                                  "--author",
                                                  "A",
                                                  "--year",
                                                  "2026",
                                                  "--copyright",
                                                  "C",
                                                  "--comment",
                                                  "N",
                                                  "--decoder",
                                                  "directshow",
                                                  "--quiet",
                                                  "--jobs",
                                                  "3",
                                                  "a.avi",
                                                  "b.mkv"});
    // Reading through an empty optional is undefined, so a refusal has to end the test here, with
    // the parser's error as the message.
    ASSERT_TRUE(p.options) << p.error.toStdString();
    const CliOptions& o = *p.options;
    EXPECT_EQ(o.profile, "General Video/AVI/x");
    EXPECT_EQ(o.outputDir, "/out");
    // A repeated --set adds a pair instead of replacing the earlier one, and the order given is
    // kept. The size is asserted first because the next lines index the list: the second entry,
    // ab=96, must split into ab and 96.
    ASSERT_EQ(o.sets.size(), 2u);
    EXPECT_EQ(o.sets[1].first, "ab");
    EXPECT_EQ(o.sets[1].second, "96");
    // The extra parentheses are needed: the preprocessor would otherwise take the commas inside
    // the braces as separators between macro arguments.
    EXPECT_EQ(o.crop, (TEdges{8, 4, 8, 4}));
    EXPECT_EQ(o.zoom, TZoomMode::Aspect16x9);
    ASSERT_EQ(o.segments.size(), 2u);
    // The two ends of a segment may use different notations: 10 is plain seconds and 00:00:20 is a
    // clock time, which gives the pair 10 and 20.
    EXPECT_EQ(o.segments[0], (std::pair<double, double>{10, 20}));
    // An end left out, as in 30-, is stored as -1, which stands for an open end.
    EXPECT_EQ(o.segments[1], (std::pair<double, double>{30, -1}));
    EXPECT_TRUE(o.wholeOne);
    EXPECT_EQ(o.year, "2026");
    EXPECT_EQ(o.decoder, TUsingDecodingMode::DirectShowOnly);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.jobs, 3);
    EXPECT_FALSE(o.verbose);
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.files, (QStringList{"a.avi", "b.mkv"}));
}

TEST(CommandLineTest, UsageErrors) {
    // Each row must be refused. Most rows name a.avi so that a lacking file cannot be the cause;
    // the rows that stop right after an option leave out its value. Some rows are well formed one
    // by one but clash together, such as --split-time with --split-size, or --whole-one with no
    // segment to apply to. The numbers 17 for tracks and 65 for jobs lie beyond the accepted
    // ranges.
    const QStringList bad[] = {
        {},
        {"--bogus", "a.avi"},
        {"--profile"},
        {"--set", "novalue", "a.avi"},
        {"--crop", "1,2,3", "a.avi"},
        {"--crop", "1,2,3,-4", "a.avi"},
        {"--zoom", "wide", "a.avi"},
        {"--split-time", "0", "a.avi"},
        {"--split-size", "big", "a.avi"},
        {"--segment", "20-10", "a.avi"},
        {"--segment", "aa-10", "a.avi"},
        {"--split-time", "60", "--split-size", "10", "a.avi"},
        {"--whole-one", "a.avi"},
        {"--merge", "--split-size", "10", "a.avi", "b.avi"},
        {"--decoder", "gpu", "a.avi"},
        {"--deinterlace", "yes", "a.avi"},
        {"--deinterlace"},
        {"--audio-tracks", "second", "a.avi"},
        {"--audio-tracks", "0", "a.avi"},
        {"--audio-tracks", "1,,2", "a.avi"},
        {"--audio-tracks", "17", "a.avi"},
        {"--audio-tracks"},
        {"--subtitles", "first", "a.avi"},
        {"--subtitles", "0", "a.avi"},
        {"--subtitles", "1,,2", "a.avi"},
        {"--subtitles", "17", "a.avi"},
        {"--subtitles"},
        {"--jobs", "-1", "a.avi"},
        {"--jobs", "two", "a.avi"},
        {"--jobs", "65", "a.avi"},
        {"--jobs"},
    };
    for (const QStringList& args : bad) {
        const ParsedCommandLine p = ParseCommandLine(args);
        EXPECT_FALSE(p.options) << args.join(' ').toStdString();
        // A refusal must also say something; empty options with an empty error would leave the
        // user without a reason.
        EXPECT_FALSE(p.error.isEmpty());
    }
    // Listing the profiles works on no input, so the rule that a file must be named does not
    // apply.
    EXPECT_TRUE(ParseCommandLine({"--list-profiles"}).options);
    // Help needs nothing else, and wins over what else is there.
    for (const QStringList& args :
         {QStringList{"-h"}, QStringList{"--help"}, QStringList{"--zoom", "wide", "--help"}}) {
        // The third list holds --zoom wide, which is refused in the table above. It passes here
        // because --help comes later in the list, so a bad value may not end the parse before the
        // rest has been looked at.
        const ParsedCommandLine p = ParseCommandLine(args);
        ASSERT_TRUE(p.options) << args.join(' ').toStdString();
        EXPECT_TRUE(p.options->help);
    }
    // So does the version; help wins over it.
    for (const QStringList& args :
         {QStringList{"--version"}, QStringList{"--zoom", "wide", "--version"},
          QStringList{"--version", "a.avi"}}) {
        const ParsedCommandLine p = ParseCommandLine(args);
        ASSERT_TRUE(p.options) << args.join(' ').toStdString();
        EXPECT_TRUE(p.options->version);
        // Asking for the version must not set help as well, since a caller tells the two requests
        // apart by these flags.
        EXPECT_FALSE(p.options->help);
    }
    EXPECT_TRUE(ParseCommandLine({"--version", "--help"}).options->help);
    // Keeps the result of the shortest useful command line, one file and no options, to check what
    // each setting is when nobody sets it.
    const ParsedCommandLine plain = ParseCommandLine({"a.avi"});
    ASSERT_TRUE(plain.options);
    // Crop, zoom and decoder stay empty when not given, so a caller can tell "not asked for" from
    // any real choice. Deinterlacing and jobs below have a definite default instead.
    EXPECT_FALSE(plain.options->crop);
    EXPECT_FALSE(plain.options->zoom);
    EXPECT_FALSE(plain.options->decoder);
    EXPECT_EQ(plain.options->deinterlace, TDeinterlace::Auto);
    EXPECT_EQ(plain.options->jobs, 1);
    EXPECT_TRUE(ParseCommandLine({"--verbose", "a.avi"}).options->verbose);
    EXPECT_FALSE(plain.options->noSourceTags);
    EXPECT_TRUE(ParseCommandLine({"--no-source-tags", "a.avi"}).options->noSourceTags);
}

// Runs each word --deinterlace takes through the parser and compares the resulting choice.
TEST(CommandLineTest, DeinterlaceChoices) {
    // Auto is written with a capital here although the usage text has it in small letters, so the
    // word must be matched without regard to case.
    const std::pair<const char*, TDeinterlace> choices[] = {
        {"off", TDeinterlace::Off}, {"on", TDeinterlace::On}, {"Auto", TDeinterlace::Auto}};
    for (const auto& [text, choice] : choices) {
        const ParsedCommandLine p = ParseCommandLine({"--deinterlace", text, "a.avi"});
        ASSERT_TRUE(p.options) << text << " " << p.error.toStdString();
        EXPECT_EQ(p.options->deinterlace, choice) << text;
    }
    EXPECT_TRUE(CliUsage().contains("--deinterlace auto|on|off"));
}

// The option takes either a word or a list of track numbers; the kind of choice and the numbers
// are stored apart and checked apart.
TEST(CommandLineTest, SoundTrackChoices) {
    struct Case {
        const char* text;
        TSoundTracks keep;
        // Filled for the Ticked choice; the words first and all leave it empty.
        std::vector<int> numbers;
    };
    // The last row shows how a list is read: 3,1,3 becomes 3 and 1. The repeated 3 is dropped, and
    // the order of first mention is kept rather than sorted.
    const Case cases[] = {{"first", TSoundTracks::Chosen, {}},
                          {"all", TSoundTracks::All, {}},
                          {"2", TSoundTracks::Ticked, {2}},
                          {"3,1,3", TSoundTracks::Ticked, {3, 1}}};
    for (const Case& c : cases) {
        const ParsedCommandLine p = ParseCommandLine({"--audio-tracks", c.text, "a.avi"});
        ASSERT_TRUE(p.options) << c.text << " " << p.error.toStdString();
        EXPECT_EQ(p.options->soundTracks, c.keep) << c.text;
        EXPECT_EQ(p.options->soundTrackNumbers, c.numbers) << c.text;
    }
    // Without the option the result is the same as for the word first.
    EXPECT_EQ(ParseCommandLine({"a.avi"}).options->soundTracks, TSoundTracks::Chosen);
    EXPECT_TRUE(CliUsage().contains("--audio-tracks first|all|N[,N...]"));
}

// Follows the pattern of the sound tracks, with one difference in the words: none takes the place
// of first, which the table of usage errors has as a refusal for subtitles.
TEST(CommandLineTest, SubtitleChoices) {
    struct Case {
        const char* text;
        TSubtitles keep;
        std::vector<int> numbers;
    };
    // Numbers follow the same rule as for sound: duplicates go and the first mention sets the
    // order, so 3,1,3 gives 3 and 1.
    const Case cases[] = {{"none", TSubtitles::None, {}},
                          {"all", TSubtitles::All, {}},
                          {"2", TSubtitles::Ticked, {2}},
                          {"3,1,3", TSubtitles::Ticked, {3, 1}}};
    for (const Case& c : cases) {
        const ParsedCommandLine p = ParseCommandLine({"--subtitles", c.text, "a.avi"});
        ASSERT_TRUE(p.options) << c.text << " " << p.error.toStdString();
        EXPECT_EQ(p.options->subtitles, c.keep) << c.text;
        EXPECT_EQ(p.options->subtitleNumbers, c.numbers) << c.text;
    }
    // Subtitles are left out unless asked for, whereas sound defaults to keeping a track.
    EXPECT_EQ(ParseCommandLine({"a.avi"}).options->subtitles, TSubtitles::None);
    EXPECT_TRUE(CliUsage().contains("--subtitles none|all|N[,N...]"));
}

// ParseTime returns an optional, so a refused text differs from a time of zero: the text 0 must
// give a value, and that value is 0.
TEST(CommandLineTest, Times) {
    // One hour, two minutes and three seconds: 3600 + 120 + 3 = 3723.
    EXPECT_EQ(ParseTime("01:02:03"), 3723);
    EXPECT_EQ(ParseTime("12.5"), 12.5);
    EXPECT_FALSE(ParseTime("-3"));
    EXPECT_FALSE(ParseTime("1:2"));
    EXPECT_FALSE(ParseTime("soon"));
    // Every accepted form, read by FFmpeg's parser, and the refused ones.
    const std::pair<const char*, double> good[] = {{"1:00", 60},
                                                   {"90.5", 90.5},
                                                   {"0:00:01.5", 1.5},
                                                   {"05", 5},
                                                   {"0.25", 0.25},
                                                   {"10:00", 600},
                                                   {"1:30:00", 5400},
                                                   {"59:59.999", 3599.999},
                                                   {" 7 ", 7},
                                                   {"100:00:00", 360000},
                                                   {"0", 0}};
    // The tolerance is there because a value such as 3599.999, from 59 * 60 + 59.999, has no exact
    // binary form. Hours have no limit at two digits: 100:00:00 is 100 * 3600 = 360000.
    for (const auto& [text, seconds] : good) {
        const auto t = ParseTime(text);
        ASSERT_TRUE(t) << text;
        EXPECT_NEAR(*t, seconds, 1e-6) << text;
    }
    // These are near misses of the accepted forms: single digits after a colon, a fourth field, a
    // fraction before the last field, a decimal comma, a unit, and the exponent, hexadecimal,
    // infinity and not-a-number spellings that general number parsers such as strtod take.
    for (const char* text : {"", "1:", ":30", "1:2:3", "1:60:00:00", "1.5:00", "1,5", "90s", "1e3",
                             "inf", "nan", "-0:10", "0x10", "1::00", "1:00.", "abc"})
        EXPECT_FALSE(ParseTime(text)) << text;
}

// Command lines as scripts write them: what each gives, or the words of its refusal.
TEST(CommandLineTest, TableOfCommandLines) {
    struct Case {
        QStringList arguments;
        bool good;
        const char* words;  // in the error, or empty
    };
    // Several rows turn on a value that begins with a dash. After --title, --help counts as the
    // next option, so the value is lacking. Yet -0:10 is taken as a segment, and -1 after --jobs
    // gets as far as the range check, whose message differs from "needs a value".
    const Case cases[] = {
        {{"-o", "out", "--", "clip.avi"}, true, ""},
        {{"--", "--help"}, true, ""},  // a file named --help
        {{"--output-dir=out", "--title=A=B", "clip.avi"}, true, ""},
        {{"--title", "--help", "clip.avi"}, false, "--title needs a value"},
        {{"-p", "-o", "out", "clip.avi"}, false, "-p needs a value"},
        {{"--segment", "--merge", "a.avi"}, false, "--segment needs a value"},
        {{"clip.avi", "--title"}, false, "--title needs a value"},
        {{"-"}, false, "standard input"},
        {{"a.avi", "-"}, false, "standard input"},
        {{"--bogus", "a.avi"}, false, "unknown option --bogus"},
        {{"-x", "a.avi"}, false, "unknown option -x"},
        {{"--quiet=yes", "a.avi"}, false, "--quiet takes no value"},
        {{"--split-time", "1:2", "a.avi"}, false, "--split-time 1:2"},
        {{"--segment", "-0:10", "a.avi"}, true, ""},
        {{"--scan"}, false, "no FILE to scan"},
        {{"--scan", "--dry-run", "a.avi"}, false, "exclude each other"},
        {{"--list-profiles", "a.avi"}, false, "takes no FILE"},
        {{"--show-profile", "x", "a.avi"}, false, "takes no FILE"},
        {{"--show-profile", "x"}, true, ""},
        {{"--list-keys", "x"}, true, ""},
        {{"--json", "--dry-run", "a.avi"}, true, ""},
        {{"--jobs", "-1", "a.avi"}, false, "--jobs takes 0"},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine p = ParseCommandLine(c.arguments);
        const std::string line = c.arguments.join(' ').toStdString();
        // Compares acceptance with the expected outcome in both directions, so a row fails when a
        // good line is refused as well as when a bad one passes.
        EXPECT_EQ(p.options.has_value(), c.good) << line << ": " << p.error.toStdString();
        EXPECT_TRUE(p.error.contains(QString::fromUtf8(c.words)))
            << line << ": " << p.error.toStdString();
    }
    EXPECT_EQ(ParseCommandLine({"-o", "out", "--", "clip.avi"}).options->files,
              QStringList{"clip.avi"});
    // After the double dash even --help is a file name, and the next check makes sure it did not
    // also switch the help on.
    EXPECT_EQ(ParseCommandLine({"--", "--help"}).options->files, QStringList{"--help"});
    EXPECT_FALSE(ParseCommandLine({"--", "--help"}).options->help);
    // Copies the options out of the temporary result, which is gone at the end of this statement.
    // The name ends at the first equals sign, so --title=A=B leaves A=B as the title.
    const CliOptions inlined = *ParseCommandLine({"--output-dir=out", "--title=A=B", "c"}).options;
    EXPECT_EQ(inlined.outputDir, "out");
    EXPECT_EQ(inlined.title, "A=B");
    const CliOptions open = *ParseCommandLine({"--segment", "-0:10", "a.avi"}).options;
    // A start left out is stored as -1, like an open end: -0:10 gives the pair -1 and 10.
    EXPECT_EQ(open.segments, (std::vector<std::pair<double, double>>{{-1, 10}}));
    // One minute and 30.5 seconds make 90.5.
    EXPECT_EQ(ParseCommandLine({"--split-time", "1:30.5", "a.avi"}).options->splitTime, 90.5);
    // The profile named after --list-keys is kept in showProfile, so a reader of that field must
    // not conclude from it alone which option was given.
    EXPECT_EQ(ParseCommandLine({"--list-keys", "x"}).options->showProfile, "x");
    // Every long option is in the help text.
    for (const QString& option : CliLongOptions())
        EXPECT_TRUE(CliUsage().contains(option)) << option.toStdString();
}

// The window's own options; files and Qt's options pass by, and "--" ends the options.
TEST(WindowCommandLineTest, OwnOptions) {
    const struct {
        // Unlike the lists given to ParseCommandLine, these begin with the program's name, which
        // the parser skips; the last row depends on that.
        QStringList arguments;
        TWindowRequest expected;
    } cases[] = {
        {{"reelcast"}, TWindowRequest::Run},
        {{"reelcast", "a.mp4", "-style", "fusion"}, TWindowRequest::Run},
        {{"reelcast", "--version"}, TWindowRequest::Version},
        {{"reelcast", "-h"}, TWindowRequest::Help},
        {{"reelcast", "--quit-after-start", "--help"}, TWindowRequest::Help},
        {{"reelcast", "--quit-after-start", "a.mp4"}, TWindowRequest::QuitAfterStart},
        {{"reelcast", "--", "--version"}, TWindowRequest::Run},
        {{"--version"}, TWindowRequest::Run},  // the program's own name is no option
    };
    // Checks the single request drawn from each list. Help wins over --quit-after-start although
    // it comes second, and unknown options such as -style lead to Run, not to an error.
    for (const auto& c : cases)
        EXPECT_EQ(ParseWindowCommandLine(c.arguments), c.expected)
            << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(WindowUsage().startsWith("Usage: reelcast [FILE...]"));
}

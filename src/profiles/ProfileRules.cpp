/*
 * Decides whether a profile, or one new value for it, may be used, and says why not.
 * CheckProfileValue is the centre: a value passes the plain text test, then the limits its own
 * item declares, then the meaning the key has for Reelcast, and last, for codec-library profiles,
 * the tables of permitted FFmpeg options. CheckProfile runs it over the items and quality steps of
 * a profile, and SetProfileValue runs it before storing. The helpers report through a string,
 * where empty means the value fits. A key found in no table is refused, so a new option needs an
 * entry here before profiles can use it.
 */
#include "profiles/ProfileRules.h"

#include <QStringList>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "profiles/TimeUtils.h"

namespace reelcast {

namespace {

// How the value of an option that reaches FFmpeg is written.
enum class TValueKind : std::uint8_t {
    Number,  // a finite decimal number
    Word,    // a name or a short list of names: letters, digits and . _ : , + -
    Flags,   // flag names, each switched on or off with + or -
    Tag,     // four characters
};

// One permitted option. The flags list is read only for the Flags kind and is null for the others.
// Leaving out most gives 0, which CheckMost takes as no upper limit.
struct TOptionRule {
    const char* key;
    TValueKind kind;
    const char* flags;  // Flags: the names that may be switched, separated by spaces
    // The largest number it may be (a Word may be a number too); 0: any finite one. A value
    // from a profile must not make the machine's threads or the disk run out.
    double most = 0;
};

// Options of one or more encoders or muxers (their FFmpeg names, separated by spaces).
struct TOptionSet {
    // Each name is matched as a whole word. SetOf returns the first set that lists the owner, so
    // an encoder or muxer should appear in only one set of its table.
    const char* owners;
    std::vector<TOptionRule> options;
};

constexpr TValueKind kNumber = TValueKind::Number;
constexpr TValueKind kWord = TValueKind::Word;

// The output containers of the catalogue and of the two plug-ins.
constexpr const char* kFormats[] = {"3gp",      "asf", "avi", "flac", "flv",  "ipod",
                                    "matroska", "mov", "mp3", "mp4",  "mpeg", "ogg",
                                    "psp",      "rm",  "vob", "wav",  "webm"};

// Video encoders that spend their bits for a quality number ("crf") as well as for a bit rate.
constexpr const char* kConstantQualityEncoders = "libx264 libx265 libvpx-vp9 libsvtav1 libaom-av1";

// Codec flags with no side effects outside the stream (not the two-pass ones, which read and
// write statistics files).
constexpr const char* kCodecFlags =
    "mv4 qpel aic loop cgop low_delay global_header bitexact gray ildct ilme psnr";

// Options every encoder takes from its codec context.
const std::vector<TOptionRule>& CodecOptions() {
    // Built on the first call and not changed afterwards, so the pointers RuleIn returns into it
    // stay valid. FfmpegOption searches this table first, which means a key listed here takes its
    // rule from here, even if an encoder's or muxer's own set has the same key.
    static const std::vector<TOptionRule> options = {
        {"g", kNumber, nullptr, 100000},
        {"bf", kNumber, nullptr, 16},
        {"refs", kNumber, nullptr, 16},
        {"qmin", kNumber, nullptr},
        {"qmax", kNumber, nullptr},
        {"qdiff", kNumber, nullptr},
        {"qscale", kNumber, nullptr},
        {"maxrate", kNumber, nullptr},
        {"minrate", kNumber, nullptr},
        {"keyint_min", kNumber, nullptr, 100000},
        {"sc_threshold", kNumber, nullptr},
        {"trellis", kNumber, nullptr},
        {"mbd", kWord, nullptr},
        {"level", kWord, nullptr},
        {"profile", kWord, nullptr},
        {"pix_fmt", kWord, nullptr},
        {"threads", kWord, nullptr, 64},
        {"compression_level", kNumber, nullptr},
        {"cutoff", kNumber, nullptr},
        {"vtag", TValueKind::Tag, nullptr},
        {"flags", TValueKind::Flags, kCodecFlags},
    };
    return options;
}

// Encoders Reelcast knows, with their own options.
const std::vector<TOptionSet>& EncoderOptions() {
    // Being listed is what makes an encoder acceptable as vcodec or acodec, so a set with no
    // options of its own still matters. The same key may follow different rules: "preset" is a
    // word for libx264 but a number up to 13 for libsvtav1.
    static const std::vector<TOptionSet> sets = {
        {"libx264 libx264rgb",
         {{"preset", kWord, nullptr},        {"tune", kWord, nullptr},
          {"crf", kNumber, nullptr, 51},     {"crf_max", kNumber, nullptr, 51},
          {"qp", kNumber, nullptr},          {"aq-mode", kWord, nullptr},
          {"aq-strength", kNumber, nullptr}, {"psy", kNumber, nullptr},
          {"psy-rd", kWord, nullptr},        {"rc-lookahead", kNumber, nullptr},
          {"weightb", kNumber, nullptr},     {"weightp", kWord, nullptr},
          {"b-pyramid", kWord, nullptr},     {"mixed-refs", kNumber, nullptr},
          {"8x8dct", kNumber, nullptr},      {"fast-pskip", kNumber, nullptr},
          {"coder", kWord, nullptr},         {"direct-pred", kWord, nullptr},
          {"partitions", kWord, nullptr},    {"deblock", kWord, nullptr},
          {"nal-hrd", kWord, nullptr},       {"forced-idr", kNumber, nullptr},
          {"aud", kNumber, nullptr},         {"bluray-compat", kNumber, nullptr}}},
        {"libx265",
         {{"preset", kWord, nullptr},
          {"tune", kWord, nullptr},
          {"crf", kNumber, nullptr, 51},
          {"qp", kNumber, nullptr},
          {"forced-idr", kNumber, nullptr}}},
        {"libvpx libvpx-vp9",
         {{"deadline", kWord, nullptr},         {"quality", kWord, nullptr},
          {"cpu-used", kNumber, nullptr},       {"speed", kNumber, nullptr},
          {"crf", kNumber, nullptr, 63},        {"row-mt", kNumber, nullptr},
          {"lag-in-frames", kNumber, nullptr},  {"auto-alt-ref", kNumber, nullptr},
          {"arnr-maxframes", kNumber, nullptr}, {"arnr-strength", kNumber, nullptr},
          {"tile-columns", kNumber, nullptr},   {"tile-rows", kNumber, nullptr},
          {"frame-parallel", kNumber, nullptr}, {"static-thresh", kNumber, nullptr},
          {"undershoot-pct", kNumber, nullptr}, {"overshoot-pct", kNumber, nullptr},
          {"max-intra-rate", kNumber, nullptr}, {"noise-sensitivity", kNumber, nullptr},
          {"sharpness", kNumber, nullptr},      {"lossless", kNumber, nullptr},
          {"aq-mode", kNumber, nullptr},        {"error-resilient", kWord, nullptr}}},
        {"libsvtav1",
         {{"preset", kNumber, nullptr, 13},
          {"crf", kNumber, nullptr, 63},
          {"qp", kNumber, nullptr, 63}}},
        {"libaom-av1",
         {{"cpu-used", kNumber, nullptr},
          {"crf", kNumber, nullptr, 63},
          {"row-mt", kNumber, nullptr},
          {"lag-in-frames", kNumber, nullptr},
          {"tile-columns", kNumber, nullptr},
          {"tile-rows", kNumber, nullptr},
          {"usage", kWord, nullptr}}},
        {"mpeg4",
         {{"mpeg_quant", kNumber, nullptr},
          {"data_partitioning", kNumber, nullptr},
          {"alternate_scan", kNumber, nullptr}}},
        {"mpeg1video mpeg2video",
         {{"intra_vlc", kNumber, nullptr},
          {"non_linear_quant", kNumber, nullptr},
          {"alternate_scan", kNumber, nullptr},
          {"video_format", kWord, nullptr}}},
        {"h263 h263p",
         {{"obmc", kNumber, nullptr},
          {"structured_slices", kNumber, nullptr},
          {"umv", kNumber, nullptr},
          {"aiv", kNumber, nullptr}}},
        {"libtheora flv mjpeg msmpeg4 msmpeg4v2 wmv1 wmv2 rv10 rv20", {}},
        {"aac",
         {{"aac_coder", kWord, nullptr},
          {"aac_pns", kNumber, nullptr},
          {"aac_is", kNumber, nullptr},
          {"aac_ms", kWord, nullptr},
          {"aac_tns", kNumber, nullptr},
          {"aac_pred", kNumber, nullptr},
          {"aac_ltp", kNumber, nullptr}}},
        {"libmp3lame",
         {{"reservoir", kNumber, nullptr},
          {"joint_stereo", kNumber, nullptr},
          {"abr", kNumber, nullptr}}},
        {"libvorbis", {{"iblock", kNumber, nullptr}}},
        {"libopus",
         {{"vbr", kWord, nullptr},
          {"application", kWord, nullptr},
          {"frame_duration", kNumber, nullptr},
          {"packet_loss", kNumber, nullptr}}},
        {"flac",
         {{"lpc_type", kWord, nullptr},
          {"lpc_passes", kNumber, nullptr},
          {"min_partition_order", kNumber, nullptr},
          {"max_partition_order", kNumber, nullptr},
          {"prediction_order_method", kWord, nullptr},
          {"ch_mode", kWord, nullptr},
          {"exact_rice_parameters", kNumber, nullptr},
          {"multi_dim_quant", kNumber, nullptr}}},
        {"alac",
         {{"min_prediction_order", kNumber, nullptr}, {"max_prediction_order", kNumber, nullptr}}},
        {"ac3 eac3", {{"dialnorm", kNumber, nullptr}}},
        {"mp2 pcm_s16le pcm_s16be pcm_s24le pcm_u8 wmav1 wmav2 libopencore_amrnb", {}},
    };
    return sets;
}

// Muxers of the supported containers, with their own options. None of them names a file.
const std::vector<TOptionSet>& MuxerOptions() {
    // The formats "asf" and "rm" have no set here, so codec-library profiles writing them get only
    // codec and encoder options. The limit 4 << 20 is 4194304: "4M" counts as 4000000 and passes,
    // "5M" is refused.
    static const std::vector<TOptionSet> sets = {
        {"mp4 mov ipod psp 3gp",
         {{"movflags", TValueKind::Flags,
           "faststart frag_keyframe empty_moov default_base_moof separate_moof omit_tfhd_offset "
           "disable_chpl write_colr write_gama use_metadata_tags negative_cts_offsets frag_discont "
           "delay_moov global_sidx skip_sidx skip_trailer prefer_icc cmaf"},
          {"brand", kWord, nullptr},
          {"frag_duration", kNumber, nullptr},
          {"frag_size", kNumber, nullptr},
          {"min_frag_duration", kNumber, nullptr},
          {"use_editlist", kNumber, nullptr},
          {"write_tmcd", kNumber, nullptr}}},
        {"matroska webm",
         {{"cluster_size_limit", kNumber, nullptr},
          {"cluster_time_limit", kNumber, nullptr},
          {"reserve_index_space", kNumber, nullptr, 4 << 20},
          {"write_crc32", kNumber, nullptr},
          {"live", kNumber, nullptr}}},
        {"avi",
         {{"reserve_index_space", kNumber, nullptr, 4 << 20},
          {"write_channel_mask", kNumber, nullptr},
          {"flipped_raw_rgb", kNumber, nullptr}}},
        {"mpeg vob", {{"muxrate", kNumber, nullptr}, {"preload", kNumber, nullptr}}},
        {"ogg",
         {{"page_duration", kNumber, nullptr},
          {"serial_offset", kNumber, nullptr},
          {"pref_duration", kNumber, nullptr}}},
        {"flv",
         {{"flvflags", TValueKind::Flags,
           "aac_seq_header_detect no_sequence_end no_metadata no_duration_filesize "
           "add_keyframe_index"}}},
        {"mp3",
         {{"id3v2_version", kNumber, nullptr},
          {"write_id3v1", kNumber, nullptr},
          {"write_xing", kNumber, nullptr}}},
        {"wav", {{"write_bext", kNumber, nullptr}, {"rf64", kWord, nullptr}}},
        {"flac", {{"write_header", kNumber, nullptr}}},
    };
    return sets;
}

// Keys the two plug-in encoder objects read themselves; they never reach FFmpeg.
constexpr const char* kWmvKeys[] = {
    "usesmpte", "lang",    "aformat",    "abufwin",      "vbufwin",
    "vbrmode",  "quality", "vbrquality", "secskeyframe", "usesystemprofile"};
// Looked up only for Real profiles, just as the list above is only for WMV ones. A key such as
// "vbr" can therefore be a number here and a word for libopus in a codec-library profile.
constexpr const char* kRealKeys[] = {"vmode",
                                     "amode",
                                     "usepreset",
                                     "preset",
                                     "vbr",
                                     "vbrmode",
                                     "realmaxrate",
                                     "realavgrate",
                                     "quality",
                                     "noisereduction",
                                     "maxstartuplatency",
                                     "g",
                                     "complexity",
                                     "blacklevelprefilter",
                                     "audiolimiter"};

// Highest plain number a plug-in key takes; bit rates among them are in kbit/s.
constexpr double kPluginNumberMax = 1000000;
// Bit rates in kbit/s: the encoders take bits per second as 32-bit numbers.
constexpr double kKbpsMax = 1000000;
// These bounds are inclusive. A frame rate, sample rate or channel count of 0 lies below its range
// but is accepted separately, with the same standing as an automatic value.
constexpr double kFrameRateMin = 1, kFrameRateMax = 1000;
constexpr int kSampleRateMin = 1000, kSampleRateMax = 384000;
constexpr int kChannelsMax = 8;
constexpr int kFrameSideMin = 16, kFrameSideMax = 16384;
// Counted in UTF-16 units, as QString::size does, so a character outside the basic plane takes
// two.
constexpr int kTextMax = 1024;

// Matches whole words and is case-sensitive: "libvpx" is found in "libvpx libvpx-vp9", but "vpx"
// is not. An empty word never matches, because the empty parts are dropped.
bool In(const QString& word, const char* spaceList) {
    return QString::fromLatin1(spaceList).split(u' ', Qt::SkipEmptyParts).contains(word);
}

// The overload for arrays of names; the array's length comes from its type, so an added entry
// needs no count to be kept in step.
template <size_t N>
bool In(const QString& word, const char* const (&list)[N]) {
    for (const char* entry : list)
        if (word == QLatin1String(entry))
            return true;
    return false;
}

// Empty and "auto" leave a setting to the encoder or the source.
bool IsAuto(const QString& value) {
    // Case and surrounding blanks don't count, so " Auto " is automatic as well.
    const QString v = value.trimmed().toLower();
    return v.isEmpty() || v == u"auto";
}

// A finite decimal number written as such (no "nan", "inf" or hexadecimal).
std::optional<double> Number(const QString& value) {
    const QString v = value.trimmed();
    if (v.isEmpty())
        return std::nullopt;
    for (const QChar c : v)
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E') ||
            c.unicode() > 127)
            return std::nullopt;
    bool ok = false;
    const double n = v.toDouble(&ok);
    // A number too large for a double, such as "1e999", passes the character test and is stopped
    // here, so callers can compare the result without thinking of infinity.
    if (!ok || !std::isfinite(n))
        return std::nullopt;
    return n;
}

// Accepts only an integer in base 10, so "12.0" gives nothing, and neither does a number that
// overflows 64 bits.
std::optional<std::int64_t> WholeNumber(const QString& value) {
    bool ok = false;
    const qlonglong n = value.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<std::int64_t>(n) : std::nullopt;
}

QString Quoted(const QString& value) {
    return u'"' + value + u'"';
}

// Puts the parameter's name in front. The checks below leave the name out of their texts, so it
// should be added only once, in CheckProfileValue.
QString Problem(const TProfileItem& item, const QString& what) {
    return item.Name + QStringLiteral(": ") + what;
}

// Runs before the other value checks, which keeps the values they quote in messages to a bounded
// length and a single line. Tab and line feed are below 0x20 and so are refused too.
QString CheckText(const QString& value) {
    if (value.size() > kTextMax)
        return QStringLiteral("the value is longer than %1 characters").arg(kTextMax);
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("the value holds a control character");
    return {};
}

// Both ends belong to the range. The original text is passed along only so that the message shows
// what was entered. Callers pass a finite n, since a NaN would fail neither comparison.
QString CheckRange(double n, double low, double high, const QString& value) {
    if (n < low || n > high)
        return QStringLiteral("%1 is outside %2 to %3").arg(Quoted(value)).arg(low).arg(high);
    return {};
}

// The declared type, range and choices of the parameter.
QString CheckDeclared(const TProfileItem& item, const QString& value) {
    // A closed list of choices is compared with the value exactly as given, blanks included. It
    // comes before the automatic case, so an empty value or "auto" is accepted here only if it is
    // itself one of the choices.
    if (item.HasCandidates() && !item.AllowEdit) {
        bool found = false;
        for (int i = 0; i < item.CandidateCount() && !found; ++i)
            found = item.Candidate(i)->Value == value;
        if (!found)
            return QStringLiteral("%1 is not one of the parameter's choices").arg(Quoted(value));
    }
    // An automatic value skips the type and the range, so an Int parameter may hold "auto" even
    // though that is no number.
    if (IsAuto(value))
        return {};
    double n = 0;
    switch (item.Type) {
        case TProfileItemType::String:
            return {};
        case TProfileItemType::Int: {
            const auto whole = WholeNumber(value);
            if (!whole)
                return QStringLiteral("%1 is not a whole number").arg(Quoted(value));
            n = static_cast<double>(*whole);
            break;
        }
        case TProfileItemType::Float: {
            const auto number = Number(value);
            if (!number)
                return QStringLiteral("%1 is not a number").arg(Quoted(value));
            n = *number;
            break;
        }
        case TProfileItemType::Bool:
            // Returns without reaching the range test below, which only Int and Float values get
            // to.
            if (value.trimmed() != u"0" && value.trimmed() != u"1")
                return QStringLiteral("%1 is not 0 or 1").arg(Quoted(value));
            return {};
    }
    // Two zeros mean that no range was declared. If just one is zero, it is a real bound: with 0
    // and 51, both "-1" and "52" are refused.
    if (item.MinValue != 0 || item.MaxValue != 0) {
        if (n < item.MinValue)
            return QStringLiteral("%1 is below the lowest value, %2")
                .arg(Quoted(value))
                .arg(item.MinValue);
        if (n > item.MaxValue)
            return QStringLiteral("%1 is above the highest value, %2")
                .arg(Quoted(value))
                .arg(item.MaxValue);
    }
    return {};
}

// Whether a number (with FFmpeg's k, M and G) is at most most; a word that is no number passes.
QString CheckMost(const QString& value, double most) {
    // The test for an empty value also protects the call of back() below, which needs at least one
    // character.
    if (most <= 0 || value.isEmpty())
        return {};
    QString number = value;
    double scale = 1;
    if (const QChar last = number.back(); QStringLiteral("kKMG").contains(last)) {
        // The suffixes are decimal: "9000k" is compared as 9000000 and "2M" as 2000000. Without
        // the scaling, "1k" would pass a limit of 64 as the number 1.
        scale = last == u'G' ? 1e9 : last == u'M' ? 1e6 : 1e3;
        number.chop(1);
    }
    const auto n = Number(number);
    // Text that is no number is left to CheckKind, which has already run. With the limit of 64 on
    // "threads", "auto" passes and "65" is refused.
    if (!n || *n * scale <= most)
        return {};
    return QStringLiteral("%1 is above the highest value, %2").arg(Quoted(value)).arg(most);
}

// Checks only the form of a value; its size is left to CheckMost. The caller trims first, so a
// value of blanks alone arrives here empty, and each case has to cope with that.
QString CheckKind(const QString& value, TValueKind kind, const char* flags) {
    switch (kind) {
        case TValueKind::Number: {
            // FFmpeg reads "9000k" and "2M" as numbers too.
            QString number = value;
            // Only one suffix is removed, so "9000k" is tested as "9000", while "k" alone leaves
            // nothing and is refused.
            if (!number.isEmpty() && QStringLiteral("kKMG").contains(number.back()))
                number.chop(1);
            return Number(number) ? QString()
                                  : QStringLiteral("%1 is not a number").arg(Quoted(value));
        }
        case TValueKind::Word:
            if (value.isEmpty() || value.size() > 64)
                return QStringLiteral("%1 is not a name").arg(Quoted(value));
            // The short list of punctuation keeps out blanks, slashes, quotes and the equals sign.
            // The bound of 128 is needed because isLetterOrNumber is also true for letters of
            // other alphabets.
            for (const QChar c : value)
                if (!(c.isLetterOrNumber() && c.unicode() < 128) &&
                    !QStringLiteral("._:,+-").contains(c))
                    return QStringLiteral("%1 is not a name").arg(Quoted(value));
            return {};
        case TValueKind::Tag:
            if (value.size() != 4)
                return QStringLiteral("%1 is not four characters").arg(Quoted(value));
            // Narrower than a Word: punctuation isn't allowed, so "avc1" passes and "avc-" does
            // not.
            for (const QChar c : value)
                if (!c.isLetterOrNumber() || c.unicode() > 127)
                    return QStringLiteral("%1 is not four letters or digits").arg(Quoted(value));
            return {};
        case TValueKind::Flags: {
            QString name;
            // The added plus sign ends the last name, so that it is tested inside the loop like
            // the others. "+mv4-loop" becomes "+mv4-loop+": the first sign finds no name yet, the
            // minus tests "mv4" and the added plus tests "loop".
            const QString text = value + u'+';
            for (const QChar c : text) {
                if (c != u'+' && c != u'-') {
                    name += c;
                    continue;
                }
                // An empty name comes from a leading sign or from two signs in a row and is passed
                // over. A single unknown name refuses the whole value.
                if (!name.isEmpty() && !In(name, flags))
                    return QStringLiteral("%1 is not a flag Reelcast passes on").arg(Quoted(name));
                name.clear();
            }
            return {};
        }
    }
    return {};
}

// The options of the named owner (an encoder or a muxer); null when Reelcast does not know it.
const TOptionSet* SetOf(const std::vector<TOptionSet>& sets, const QString& owner) {
    if (owner.isEmpty())
        return nullptr;
    // The result points into the table that was passed in. Callers use the static tables above, so
    // they may keep it without owning it.
    for (const TOptionSet& set : sets)
        if (In(owner, set.owners))
            return &set;
    return nullptr;
}

// Keys are compared exactly, including case. Null means only that this one table lacks the key;
// FfmpegOption then goes on to the next.
const TOptionRule* RuleIn(const std::vector<TOptionRule>& options, const QString& key) {
    for (const TOptionRule& rule : options)
        if (key == QLatin1String(rule.key))
            return &rule;
    return nullptr;
}

// The FFmpeg option a key of a codec-library profile stands for, when it may be passed on.
std::optional<TOptionRule> FfmpegOption(const TProfile& profile, const QString& key) {
    // "flags--mv4" switches one flag of "flags".
    const qsizetype dashes = key.indexOf(QStringLiteral("--"));
    // For "flags--mv4" the position is 5, which gives the option "flags" and the name "mv4". The
    // name must be in that option's list, and the value is then checked as a number, not as flag
    // text. A key with dashes in this place that doesn't fit is refused here and isn't looked up
    // in the other tables.
    if (dashes > 0) {
        const TOptionRule* base = RuleIn(CodecOptions(), key.left(dashes));
        if (base && base->kind == TValueKind::Flags && In(key.mid(dashes + 2), base->flags))
            return TOptionRule{base->key, kNumber, nullptr};
        return std::nullopt;
    }
    if (const TOptionRule* r = RuleIn(CodecOptions(), key))
        return *r;
    // The permitted keys depend on the codecs the profile holds at the time of the call: "crf" is
    // found with libx264 as vcodec but not with mpeg4. The video encoder's set is searched before
    // the audio encoder's, and the muxer's comes last.
    for (const char* codecKey : {"vcodec", "acodec"})
        if (const TOptionSet* set = SetOf(EncoderOptions(), ProfileText(profile, codecKey)))
            if (const TOptionRule* r = RuleIn(set->options, key))
                return *r;
    if (const TOptionSet* set = SetOf(MuxerOptions(), profile.Format))
        if (const TOptionRule* r = RuleIn(set->options, key))
            return *r;
    return std::nullopt;
}

// What the key means to Reelcast's own reading of profiles, and whether value fits it. Empty
// when it fits; nullopt when the key is not one of them.
std::optional<QString> CheckEngineKey(const TProfile& profile, const QString& key,
                                      const QString& value) {
    const QString v = value.trimmed();
    const bool automatic = IsAuto(value);
    if (key == u"s") {
        std::int32_t w = 0, h = 0;
        if (automatic)
            return QString();
        // The sides are compared only after parsing has succeeded. Each side is judged on its own,
        // so 8x480 is refused because of its width.
        if (!ParseFrameSize(v, w, h) || w < kFrameSideMin || h < kFrameSideMin ||
            w > kFrameSideMax || h > kFrameSideMax)
            return QStringLiteral("%1 is not a frame size from %2x%2 to %3x%3")
                .arg(Quoted(value))
                .arg(kFrameSideMin)
                .arg(kFrameSideMax);
        return QString();
    }
    if (key == u"b" || key == u"ab") {
        if (automatic)
            return QString();
        const auto n = Number(v);
        if (!n)
            return QStringLiteral("%1 is not a bit rate in kbit/s").arg(Quoted(value));
        // The upper limit of 1000000 kbit/s is 1000000000 bit/s, which still fits a signed 32-bit
        // number (at most 2147483647).
        return CheckRange(*n, 0, kKbpsMax, value);
    }
    if (key == u"r") {
        // Fractions are allowed, so "23.976" passes. "0" passes as automatic, but "0.5" is below
        // the lowest rate and is refused.
        const auto n = Number(v);
        if (automatic || (n && *n == 0))
            return QString();
        if (!n || *n < kFrameRateMin || *n > kFrameRateMax)
            return QStringLiteral("%1 is not a frame rate from %2 to %3")
                .arg(Quoted(value))
                .arg(kFrameRateMin)
                .arg(kFrameRateMax);
        return QString();
    }
    if (key == u"ar" || key == u"ac") {
        // Both keys need whole numbers: "44100" passes, "44100.0" does not. For "ac" the range is
        // 1 to 8, with 0 again taken as automatic.
        const auto n = WholeNumber(v);
        if (automatic || (n && *n == 0))
            return QString();
        const bool rate = key == u"ar";
        const std::int64_t low = rate ? kSampleRateMin : 1,
                           high = rate ? kSampleRateMax : kChannelsMax;
        if (!n || *n < low || *n > high)
            return QStringLiteral("%1 is not a %2 from %3 to %4")
                .arg(Quoted(value),
                     rate ? QStringLiteral("sample rate") : QStringLiteral("number of channels"))
                .arg(low)
                .arg(high);
        return QString();
    }
    if (key == u"vn" || key == u"an") {
        // The number's size isn't limited here; an item that needs a limit has to declare its
        // range, which CheckDeclared has applied by now.
        if (automatic || Number(v))
            return QString();
        return QStringLiteral("%1 is not a number").arg(Quoted(value));
    }
    if (key == u"vcodec" || key == u"acodec") {
        if (v.isEmpty())
            return QString();
        // The same key holds a different thing for each profile type: an encoder name, a GUID or a
        // whole number. The three cases all return, so a codec key of these types doesn't reach
        // the checks below.
        switch (profile.ProfileType) {
            case TProfileType::AVCodec:
                if (!SetOf(EncoderOptions(), v))
                    return QStringLiteral("%1 is not an encoder Reelcast uses").arg(Quoted(value));
                return QString();
            case TProfileType::WMV:
                return CheckText(value);  // a codec's GUID, compared as text
            case TProfileType::Real:
                if (!WholeNumber(v))
                    return QStringLiteral("%1 is not a whole number").arg(Quoted(value));
                return QString();
        }
    }
    if (key == u"ratecontrol" && profile.ProfileType == TProfileType::AVCodec) {
        // Unlike most keys here, this one has no automatic form: an empty value and "auto" are
        // both refused.
        if (v != u"abr" && v != u"cq")
            return QStringLiteral("%1 is not a rate control (abr or cq)").arg(Quoted(value));
        // Depends on a second item, the profile's present vcodec. "cq" with mpeg4 or with no video
        // encoder is refused, so changing vcodec can make an accepted rate control unfit.
        if (v == u"cq" && !In(ProfileText(profile, "vcodec"), kConstantQualityEncoders))
            return QStringLiteral("%1 cannot encode for constant quality")
                .arg(ProfileText(profile, "vcodec"));
        return QString();
    }
    if (profile.ProfileType == TProfileType::AVCodec &&
        (key == u"aspect" || key == u"bufsize" || key == u"f"))
        return CheckText(value);  // read by nobody
    // The key is tied to its profile type: "vmode" is accepted for Real but falls through for WMV,
    // where it ends as an unknown setting.
    const bool plugin = (profile.ProfileType == TProfileType::WMV && In(key, kWmvKeys)) ||
                        (profile.ProfileType == TProfileType::Real && In(key, kRealKeys));
    if (plugin) {
        if (automatic)
            return QString();
        const auto n = Number(v);
        if (!n)
            return QStringLiteral("%1 is not a number").arg(Quoted(value));
        return CheckRange(*n, 0, kPluginNumberMax, value);
    }
    if (profile.ProfileType == TProfileType::WMV && key == u"profilename")
        return CheckText(value);
    // Tells the caller that the key has no meaning here, which differs from an empty string, the
    // answer for a key that is known and fits.
    return std::nullopt;
}

}  // namespace

// The comparison is exact, so "mp4" is supported and "MP4" is not.
bool IsSupportedFormat(const QString& format) {
    return In(format, kFormats);
}

// The value is separate from item.Value, so a new one can be tried before it is stored. The item
// supplies the name, type, choices and declared range.
QString CheckProfileValue(const TProfile& profile, const TProfileItem& item, const QString& value) {
    if (QString text = CheckText(value); !text.isEmpty())
        return Problem(item, text);
    if (QString declared = CheckDeclared(item, value); !declared.isEmpty())
        return Problem(item, declared);
    // An answer from here is final, even an empty one. That keeps "b" and "r" away from the FFmpeg
    // tables, which don't list them and would refuse them.
    if (const auto engine = CheckEngineKey(profile, item.Name, value))
        return engine->isEmpty() ? QString() : Problem(item, *engine);
    if (profile.ProfileType == TProfileType::AVCodec) {
        if (const auto rule = FfmpegOption(profile, item.Name)) {
            if (value.isEmpty())
                return {};  // an empty value is not passed on
            // "auto" has no special standing at this stage: it fits "threads" as a Word but is
            // refused for "g", which must be a number.
            const QString kind = CheckKind(value.trimmed(), rule->kind, rule->flags);
            if (!kind.isEmpty())
                return Problem(item, kind);
            // Comes on top of the range the profile declares, so a profile can narrow this limit
            // but not widen it. With a declared maximum of 500, "threads" is still held to 64.
            const QString range = CheckMost(value.trimmed(), rule->most);
            return range.isEmpty() ? QString() : Problem(item, range);
        }
        QStringList owners;
        // Lists the encoders and the container whose tables were searched, leaving out those the
        // profile doesn't name, so the message has no empty entries.
        for (const QString& owner :
             {ProfileText(profile, "vcodec"), ProfileText(profile, "acodec"), profile.Format})
            if (!owner.isEmpty())
                owners << owner;
        return Problem(item, QStringLiteral("not an option Reelcast passes to %1")
                                 .arg(owners.join(QStringLiteral(", "))));
    }
    return Problem(item, QStringLiteral("not a setting of this encoder"));
}

// The same check as CheckProfile, reported as a TResult: the first problem found becomes the
// failure's Why, with the kind Refused.
TResult ProfileUsable(const TProfile& profile) {
    const QString problem = CheckProfile(profile);
    if (problem.isEmpty())
        return TResult::Success();
    TFailure f;
    f.Kind = TFailureKind::Refused;
    f.Why = problem;
    return f;
}

// Stops at the first problem, so the caller sees one message even if several values are wrong. It
// changes nothing in the profile.
QString CheckProfile(const TProfile& profile) {
    if (!IsSupportedFormat(profile.Format))
        return QStringLiteral("Format: %1 is not an output format Reelcast writes")
            .arg(Quoted(profile.Format));
    // One to sixteen ASCII letters or digits, without the dot: "mp4" passes, while ".mp4" and an
    // empty text are refused.
    bool extOk = !profile.Ext.isEmpty() && profile.Ext.size() <= 16;
    for (const QChar c : profile.Ext)
        extOk = extOk && c.isLetterOrNumber() && c.unicode() < 128;
    if (!extOk)
        return QStringLiteral("Ext: %1 is not a file extension").arg(Quoted(profile.Ext));
    for (int i = 0; i < profile.ItemCount(); ++i) {
        const TProfileItem& item = *profile.Item(i);
        if (QString problem = CheckProfileValue(profile, item, item.Value); !problem.isEmpty())
            return problem;
    }
    // The simple page writes these steps into "b", "ab" and "crf".
    const std::pair<const char*, const std::array<QString, 5>*> steps[] = {
        {"b", &profile.VideoQualityValues},
        {"ab", &profile.AudioQualityValues},
        {"crf", &profile.VideoQualityCQValues}};
    for (const auto& [key, values] : steps) {
        // A step is judged by the rules of the item it would be written to, so without that item
        // there is nothing to check it against and the list is skipped.
        const TProfileItem* item = profile.FindItem(QLatin1String(key));
        // Plug-in profiles list the plug-in's audio formats there, not bit rates.
        const bool audioFormats =
            profile.ProfileType != TProfileType::AVCodec && values == &profile.AudioQualityValues;
        if (!item || audioFormats)
            continue;
        // Steps are tested as if they had already been chosen: "60" among the "crf" steps of a
        // libx264 profile is refused, as the limit is 51. Empty steps are passed over.
        for (const QString& value : *values)
            if (!value.isEmpty())
                if (QString problem = CheckProfileValue(profile, *item, value); !problem.isEmpty())
                    return problem;
    }
    return {};
}

// Returns an empty string once the value is stored; on a problem the profile is left as it was. A
// missing and a read-only parameter give the same message.
QString SetProfileValue(TProfile& profile, const QString& key, const QString& value) {
    TProfileItem* item = profile.FindItem(key);
    if (!item || item->ReadOnly)
        return QStringLiteral("%1: the profile has no such parameter that can be set").arg(key);
    if (QString problem = CheckProfileValue(profile, *item, value); !problem.isEmpty())
        return problem;
    // The text is stored as given, without trimming. Only this item was checked, so after changing
    // something others depend on, such as vcodec, CheckProfile is the call that covers the rest.
    item->Value = value;
    return {};
}

}  // namespace reelcast

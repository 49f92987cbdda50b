/*
 * Converts times, bitrates and frame sizes between text and numbers. The functions do not call one
 * another and keep no state between calls. Unusable text is reported through the return value, -1
 * or false, while size estimates are clamped to the range of the result type.
 */
#include "profiles/TimeUtils.h"

#include <array>
#include <cmath>
#include <limits>

#include "profiles/Profile.h"

namespace reelcast {

namespace {

struct NamedSize {
    const char* name;
    int width;
    int height;
};

// The frame-size abbreviations of the FFmpeg command line, in lookup order.
constexpr std::array<NamedSize, 36> kNamedSizes{{
    {"ntsc", 720, 480},     {"pal", 720, 576},      {"qntsc", 352, 240},    {"qpal", 352, 288},
    {"sntsc", 640, 480},    {"spal", 768, 576},     {"film", 352, 240},     {"ntsc-film", 352, 240},
    {"sqcif", 128, 96},     {"qcif", 176, 144},     {"cif", 352, 288},      {"4cif", 704, 576},
    {"qqvga", 160, 120},    {"qvga", 320, 240},     {"vga", 640, 480},      {"svga", 800, 600},
    {"xga", 1024, 768},     {"uxga", 1600, 1200},   {"qxga", 2048, 1536},   {"sxga", 1280, 1024},
    {"qsxga", 2560, 2048},  {"hsxga", 5120, 4096},  {"wvga", 852, 480},     {"wxga", 1366, 768},
    {"wsxga", 1600, 1024},  {"wuxga", 1920, 1200},  {"woxga", 2560, 1600},  {"wqsxga", 3200, 2048},
    {"wquxga", 3840, 2400}, {"whsxga", 6400, 4096}, {"whuxga", 7680, 4800}, {"cga", 320, 200},
    {"ega", 640, 350},      {"hd480", 852, 480},    {"hd720", 1280, 720},   {"hd1080", 1920, 1080},
}};

// Reads decimal digits from text at pos; missing digits read as 0, overlong ones saturate.
std::int64_t ReadNumber(const QString& text, qsizetype& pos) {
    std::int64_t value = 0;
    // isDigit() also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // value, so only ASCII digits pass.
    while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
        // Clamping at each step keeps value * 10 far inside 64 bits. The loop still consumes the
        // remaining digits, so pos ends just past the number.
        value = std::min<std::int64_t>(value * 10 + (text[pos].unicode() - '0'),
                                       std::numeric_limits<std::int32_t>::max());
        ++pos;
    }
    return value;
}

}  // namespace

QString SecondsToText(std::uint32_t seconds) {
    // 3725 gives 01:02:05. The width of two is a minimum, so 360000 gives 100:00:00.
    return QString::asprintf("%02u:%02u:%02u", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}

double TextToSeconds(const QString& text) {
    const QStringList parts = text.split(u':');
    if (parts.size() != 3)
        return -1;
    double total = 0;
    const int scale[3] = {3600, 60, 1};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // An empty part fails to convert, so "1::2" gives -1. Parts are not held below 60:
        // "0:90:0" gives 5400.
        const int value = parts[i].toInt(&ok, 10);
        if (!ok)
            return -1;
        total += static_cast<double>(value) * scale[i];
    }
    return total;
}

std::int32_t EstimateSize(const TProfile& profile, double length) {
    const double kb = (ProfileNumber(profile, "b") + ProfileNumber(profile, "ab")) * length * 0.125;
    // Written as a negated comparison so that NaN also ends here; casting NaN or an out-of-range
    // double to an integer is undefined.
    if (!(kb > std::numeric_limits<std::int32_t>::min()))
        return 0;
    if (kb >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(kb);
}

bool ParseFrameSize(const QString& text, std::int32_t& width, std::int32_t& height) {
    std::int64_t w = 0, h = 0;
    bool named = false;
    for (const NamedSize& size : kNamedSizes) {
        if (text == QLatin1String(size.name)) {
            w = size.width;
            h = size.height;
            named = true;
            break;
        }
    }
    if (!named) {
        // "640x480" reads 640, skips one character and reads 480. "640" alone leaves the height 0
        // and is refused below.
        qsizetype pos = 0;
        w = ReadNumber(text, pos);
        if (pos < text.size())
            ++pos;  // the separator
        h = ReadNumber(text, pos);
    }
    if (w <= 0 || h <= 0)
        return false;
    // Integer division drops the remainder, for named sizes too: "wxga" is 1366 wide and becomes
    // 1364.
    width = static_cast<std::int32_t>(w / 4 * 4);
    height = static_cast<std::int32_t>(h / 4 * 4);
    return true;
}

}  // namespace reelcast

/*
 * Checks the conversions between seconds and clock text, the estimate of the output size and the
 * parsing of frame sizes. Each function is run against a table or a list of inputs that covers the
 * ordinary values, the malformed ones and the numeric limits. None of them reports errors by
 * throwing: bad text gives -1, a rate of 0 or a false answer.
 */
#include <gtest/gtest.h>

#include "profiles/Profile.h"
#include "profiles/TimeUtils.h"
#include "support/QtPrint.h"

using namespace reelcast;

TEST(TimeUtilsTest, SecondsToText) {
    // Hours are not wrapped into days, so 360000 seconds are 100:00:00. The largest 32-bit value
    // is 1193046 * 3600 + 28 * 60 + 15.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "00:00:00"},     {59, "00:00:59"},      {3661, "01:01:01"},
        {86399, "23:59:59"}, {360000, "100:00:00"}, {4294967295u, "1193046:28:15"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(SecondsToText(seconds), text) << seconds;
}

TEST(TimeUtilsTest, TextToSeconds) {
    // Exactly three whole numbers are needed, otherwise the result is -1. Each field may carry its
    // own sign, so 0:-30:0 is -1800.
    const std::pair<const char*, double> cases[] = {
        {"01:02:03", 3723},  {"1:2:3", 3723},    {"00:00:00", 0}, {"100:00:00", 360000},
        {"-1:00:00", -3600}, {"0:-30:0", -1800}, {"02:03", -1},   {"aa:00:00", -1},
        {"00:00:05:00", -1}, {"::", -1},         {"1::2", -1},    {"", -1},
        {"12", -1},          {"1:2:3x", -1},     {"1.5:0:0", -1}};
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(TextToSeconds(text), seconds) << text;
}

TEST(TimeUtilsTest, EstimateSize) {
    // Builds a profile with just the two bitrates. A null pointer leaves the item out, which is a
    // different case from an item with an empty value.
    auto profile = [](const char* b, const char* ab) {
        TProfile p;
        for (auto [key, value] : {std::pair{"b", b}, {"ab", ab}}) {
            if (!value)
                continue;
            auto item = std::make_unique<TProfileItem>();
            item->Name = key;
            item->Value = value;
            p.AddItem(std::move(item));
        }
        return p;
    };
    // Both rates are added, multiplied by the seconds and divided by 8 bits: (800 + 128) * 60 / 8
    // = 6960.
    EXPECT_EQ(EstimateSize(profile("800", "128"), 60), 6960);
    EXPECT_EQ(EstimateSize(profile("800", nullptr), 10), 1000);
    EXPECT_EQ(EstimateSize(profile(nullptr, nullptr), 10), 0);
    EXPECT_EQ(EstimateSize(profile("1000.5", "0"), 1), 125);  // truncated
    // A rate that is not a number counts as 0.
    EXPECT_EQ(EstimateSize(profile("auto", "128"), 8), 128);
    EXPECT_EQ(EstimateSize(profile("", "x"), 8), 0);
    // The product, 1e310, is beyond even a double, so the result has to be capped before it is
    // turned into an integer.
    EXPECT_EQ(EstimateSize(profile("1e300", "0"), 1e10), INT32_MAX);
}

struct FrameSizeCase {
    const char* text;
    bool ok;
    int width;
    int height;
};

TEST(TimeUtilsTest, ParseFrameSize) {
    // Width and height are rounded down to multiples of 4, for named sizes as well: wxga gives
    // 1364 and ega a height of 348. Names are case-sensitive, hence HD720 fails. The oversized
    // width is capped at 2147483647 and then rounded down to 2147483644.
    const FrameSizeCase cases[] = {
        {"hd720", true, 1280, 720},
        {"HD720", false, 0, 0},
        {"wxga", true, 1364, 768},
        {"ega", true, 640, 348},
        {"ntsc-film", true, 352, 240},
        {"hd1080", true, 1920, 1080},
        {"640x480", true, 640, 480},
        {"642x481", true, 640, 480},
        {"320*240", true, 320, 240},
        {"640", false, 0, 0},
        {"0x480", false, 0, 0},
        {"x480", false, 0, 0},
        {"640x", false, 0, 0},
        {"640xx480", false, 0, 0},
        {"", false, 0, 0},
        {"-640x480", false, 0, 0},
        {"99999999999x480", true, 2147483644, 480},
    };
    for (const FrameSizeCase& c : cases) {
        // -7 is no possible result, so finding it again proves that a refused text stored nothing.
        std::int32_t w = -7, h = -7;
        EXPECT_EQ(ParseFrameSize(c.text, w, h), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(w, c.width) << c.text;
            EXPECT_EQ(h, c.height) << c.text;
        } else {
            EXPECT_EQ(w, -7) << c.text;  // nothing stored
            EXPECT_EQ(h, -7) << c.text;
        }
    }
}

/*
 * Checks the rules that decide whether a profile may be used and whether one of its values may be
 * changed. CheckProfile and SetProfileValue both answer with an empty string for yes, or with a
 * message that begins with the parameter's name and a colon. The shipped profiles must all pass, a
 * table of single changes to small base profiles shows where the limits lie, and a profile built
 * by hand shows how a parameter's own range, choices and flags restrict what can be set.
 */
#include <gtest/gtest.h>
#include <QDir>

#include "profiles/ProfileRules.h"
#include "support/Profiles.h"
#include "support/QtPrint.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// The base is accepted as it stands, as the first row of the table below shows, so a refusal in a
// row built from it comes from the one thing that was changed.
TProfile Mp4() {
    return MakeProfile("mp4", "mp4", 0,
                       {{"vcodec", "libx264"}, {"acodec", "aac"}, {"b", "800"}, {"ab", "128"}});
}

// The message's parameter, or "" when the profile may be used.
QString Refused(const TProfile& p) {
    // Takes what stands before the first ": ", so a message about the bit rate is cut down to "b".
    // An empty message stays empty.
    return CheckProfile(p).section(QStringLiteral(": "), 0, 0);
}

// Works on a copy, so one base can serve several rows. A key the base has is overwritten, as b is;
// one it lacks, such as crf, is added as a new parameter whose type and range keep their defaults.
TProfile With(const TProfile& base, const char* key, const char* value) {
    TProfile p;
    base.CopyTo(p);
    if (TProfileItem* item = p.FindItem(QString::fromLatin1(key))) {
        item->Value = QString::fromLatin1(value);
        return p;
    }
    auto item = std::make_unique<TProfileItem>();
    item->Name = QString::fromLatin1(key);
    item->Value = QString::fromLatin1(value);
    // The profile owns the item from here on.
    p.AddItem(std::move(item));
    return p;
}

}  // namespace

TEST(ProfileRulesTest, EveryShippedProfileMayBeUsed) {
    const QDir folder(QStringLiteral(REELCAST_SOURCE_DIR "/data/profiles"));
    const QStringList files = folder.entryList({"*.xml"});
    int profiles = 0;
    for (const QString& name : files) {
        if (name == u"RCDeploy.xml")
            continue;
        TProfile p;
        ASSERT_TRUE(p.LoadFromFile(folder.filePath(name))) << name.toStdString();
        EXPECT_EQ(CheckProfile(p), "") << name.toStdString();
        // Where the codec stores more than two channels, "Original" (0) is a choice to take.
        const QString codec = p.FindItem("acodec") ? p.FindItem("acodec")->Value : QString();
        const bool surround =
            QStringList{"aac", "ac3", "libopus", "libvorbis", "flac", "pcm_s16le"}.contains(codec);
        if (surround) {
            const TProfileItem* ac = p.FindItem("ac");
            // The test stops here when the parameter is missing, as the loop below reads through
            // the pointer.
            ASSERT_NE(ac, nullptr) << name.toStdString();
            bool offered = false;
            for (int i = 0; i < ac->CandidateCount(); ++i)
                offered |= ac->Candidate(i)->Text == u"Original" && ac->Candidate(i)->Value == u"0";
            EXPECT_TRUE(offered) << name.toStdString();
            // Taking the choice and then checking the whole profile again shows that the value is
            // accepted by the setter and by the rules alike.
            EXPECT_EQ(SetProfileValue(p, "ac", "0"), "") << name.toStdString();
            EXPECT_EQ(CheckProfile(p), "") << name.toStdString();
        }
        ++profiles;
    }
    // Without the count, an empty or misplaced folder would pass without checking anything. It has
    // to be changed whenever a profile is added or removed.
    EXPECT_EQ(profiles, 36);
}

TEST(ProfileRulesTest, TheParameterThatIsRefusedIsNamed) {
    struct Case {
        TProfile profile;
        QString refused;  // empty: accepted
    };
    TProfile wrongFormat = Mp4();
    wrongFormat.Format = "segment";
    TProfile wrongExt = Mp4();
    wrongExt.Ext = "mp4/../x";
    TProfile wrongSteps = Mp4();
    wrongSteps.VideoQuality = true;
    // The parameter b itself holds a valid 800; the second quality step is what gets refused, and
    // it is reported under the parameter it would set.
    wrongSteps.VideoQualityValues = {"600", "lots", "", "", ""};
    TProfile wrongCqSteps = With(Mp4(), "crf", "23");
    wrongCqSteps.VideoQuality = true;
    // The same for constant quality: crf is a valid 23, but the third step, 99, is beyond what
    // libx264 takes, where 52 is already refused.
    wrongCqSteps.VideoQualityCQValues = {"30", "26", "99", "20", "17"};
    const TProfile wmv = MakeProfile("asf", "wmv", 1, {{"b", "800"}, {"quality", "90"}});
    const TProfile real = MakeProfile("rm", "rm", 2, {{"vcodec", "1"}, {"realmaxrate", "800"}});
    // Several rows sit on either side of a limit: a bit rate of 1000000 passes and 1000001
    // doesn't. Others show that the encoder in vcodec decides, as crf 63 passes for libvpx-vp9
    // while 52 fails for libx264. Flags are judged one by one, so "+mv4-loop" passes and
    // "+mv4+pass2" fails because of pass2. The named profiles are moved into the table and must
    // not be used after it.
    Case cases[] = {
        {Mp4(), ""},
        {std::move(wrongFormat), "Format"},
        {std::move(wrongExt), "Ext"},
        {std::move(wrongSteps), "b"},
        {With(Mp4(), "x264-params", "dump-yuv=/tmp/y"), "x264-params"},
        {With(Mp4(), "stats", "/tmp/s"), "stats"},
        {With(Mp4(), "flags", "+mv4+pass2"), "flags"},
        {With(Mp4(), "flags", "+mv4-loop"), ""},
        {With(Mp4(), "flags--pass1", "1"), "flags--pass1"},
        {With(Mp4(), "flags--mv4", "1"), ""},
        {With(Mp4(), "movflags", "+faststart"), ""},
        {With(Mp4(), "segment_list", "/tmp/l"), "segment_list"},
        {With(Mp4(), "preset", "veryfast"), ""},
        {With(Mp4(), "preset", "/tmp/p"), "preset"},
        {With(Mp4(), "crf", "23"), ""},
        {With(Mp4(), "crf", "nan"), "crf"},
        {With(Mp4(), "maxrate", "2M"), ""},
        {With(Mp4(), "vtag", "avc1"), ""},
        {With(Mp4(), "vtag", "a/b"), "vtag"},
        {With(Mp4(), "deadline", "good"), "deadline"},  // an option of another encoder
        {With(Mp4(), "acodec", "nosuch"), "acodec"},
        {With(Mp4(), "b", "1000000"), ""},
        {With(Mp4(), "b", "1000001"), "b"},
        {With(Mp4(), "b", "-1"), "b"},
        {With(Mp4(), "r", "auto"), ""},
        {With(Mp4(), "r", "0"), ""},
        {With(Mp4(), "r", "29.97"), ""},
        {With(Mp4(), "r", "0.5"), "r"},
        {With(Mp4(), "r", "1001"), "r"},
        {With(Mp4(), "s", "hd720"), ""},
        {With(Mp4(), "s", "8x8"), "s"},
        {With(Mp4(), "s", "20000x100"), "s"},
        {With(Mp4(), "ar", "8000"), ""},
        {With(Mp4(), "ar", "500"), "ar"},
        {With(Mp4(), "ac", "9"), "ac"},
        {With(Mp4(), "str_title", "x"), "str_title"},
        {With(Mp4(), "preset", "fast\n"), "preset"},
        // Numbers that would exhaust the machine: threads, an index as large as the disk.
        {With(Mp4(), "threads", "auto"), ""},
        {With(Mp4(), "threads", "64"), ""},
        {With(Mp4(), "threads", "100000"), "threads"},
        {With(Mp4(), "bf", "1000"), "bf"},
        {With(MakeProfile("avi", "avi", 0, {{"vcodec", "mpeg4"}}), "reserve_index_space", "4G"),
         "reserve_index_space"},
        {With(MakeProfile("avi", "avi", 0, {{"vcodec", "mpeg4"}}), "reserve_index_space", "1M"),
         ""},
        // Rate control: a choice of the engine's, constant quality only where the encoder has it.
        {With(Mp4(), "ratecontrol", "cq"), ""},
        {With(Mp4(), "ratecontrol", "abr"), ""},
        {With(Mp4(), "ratecontrol", "vbr"), "ratecontrol"},
        {With(MakeProfile("avi", "avi", 0, {{"vcodec", "mpeg4"}}), "ratecontrol", "cq"),
         "ratecontrol"},
        {With(MakeProfile("webm", "webm", 0, {{"vcodec", "libsvtav1"}}), "ratecontrol", "cq"), ""},
        {With(Mp4(), "crf", "52"), "crf"},
        {With(MakeProfile("webm", "webm", 0, {{"vcodec", "libvpx-vp9"}}), "crf", "63"), ""},
        {With(MakeProfile("webm", "webm", 0, {{"vcodec", "libsvtav1"}}), "preset", "14"), "preset"},
        {With(MakeProfile("webm", "webm", 0, {{"vcodec", "libsvtav1"}}), "svtav1-params",
              "stat-report=1"),
         "svtav1-params"},
        {std::move(wrongCqSteps), "crf"},
        {With(wmv, "b", "800"), ""},
        {With(wmv, "x264-params", "a=b"), "x264-params"},
        {With(wmv, "quality", "1e7"), "quality"},
        {With(real, "vcodec", "1"), ""},
        {With(real, "realmaxrate", "1e7"), "realmaxrate"},
        {With(real, "vcodec", "rv20"), "vcodec"},
    };
    // The full message is printed on a mismatch, since the name alone doesn't tell which rule
    // spoke.
    for (const Case& c : cases)
        EXPECT_EQ(Refused(c.profile), c.refused) << CheckProfile(c.profile).toStdString();
}

TEST(ProfileRulesTest, SettingAValueKeepsToTheParameter) {
    TProfile p = Mp4();
    auto add = [&p](const char* key, TProfileItemType type, const char* value) {
        auto item = std::make_unique<TProfileItem>();
        item->Name = key;
        item->Type = type;
        item->Value = value;
        // The address is taken before ownership passes to the profile. It stays good because
        // moving a unique_ptr doesn't move the item, so the test can set and read the parameter
        // through it.
        TProfileItem* raw = item.get();
        p.AddItem(std::move(item));
        return raw;
    };
    TProfileItem* g = add("g", TProfileItemType::Int, "250");
    g->MinValue = 1;
    g->MaxValue = 600;
    TProfileItem* ac = add("ac", TProfileItemType::Int, "2");
    ac->AllowEdit = false;
    ac->AddCandidate("Mono", "Mono", "1");
    ac->AddCandidate("Stereo", "Stereo", "2");
    TProfileItem* r = add("r", TProfileItemType::Float, "auto");
    p.FindItem("vcodec")->ReadOnly = true;

    EXPECT_EQ(SetProfileValue(p, "g", "600"), "");
    EXPECT_EQ(g->Value, "600");
    // 601 and 0 lie just outside the range of 1 to 600. The others aren't plain whole numbers, and
    // "1e3" is refused for its form, even before its size matters.
    for (const char* bad : {"601", "0", "12.5", "lots", "1e3", "nan"}) {
        EXPECT_TRUE(SetProfileValue(p, "g", bad).startsWith("g: ")) << bad;
        EXPECT_EQ(g->Value, "600");  // unchanged
    }
    EXPECT_NE(SetProfileValue(p, "g", "auto"), "");  // handed to the codec as it is
    EXPECT_EQ(SetProfileValue(p, "ac", "1"), "");
    EXPECT_NE(SetProfileValue(p, "ac", "3"), "");  // not a choice, and typing is not allowed
    ac->AllowEdit = true;
    // 6 is still not among the choices; only the permission to type a value has changed.
    EXPECT_EQ(SetProfileValue(p, "ac", "6"), "");
    // No range is set on r here, yet values that are not finite, far too large, tiny or in
    // hexadecimal are refused.
    for (const char* bad : {"nan", "inf", "-inf", "1e300", "0x10", "0.000000001"})
        EXPECT_NE(SetProfileValue(p, "r", bad), "") << bad;
    EXPECT_EQ(r->Value, "auto");
    EXPECT_NE(SetProfileValue(p, "vcodec", "libx265"), "");  // read-only
    // An unknown key is answered with a message and is not added to the profile.
    EXPECT_NE(SetProfileValue(p, "nosuchkey", "1"), "");
}

TEST(ProfileRulesTest, SupportedFormats) {
    for (const char* f : {"mp4", "matroska", "webm", "avi", "asf", "rm", "mpeg", "wav"})
        EXPECT_TRUE(IsSupportedFormat(f)) << f;
    // Names are matched exactly, so "MP4" fails where "mp4" passes. Among the others are ffmpeg
    // muxers that write a series of files or hand the stream on to further outputs.
    for (const char* f : {"segment", "hls", "dash", "image2", "tee", "fifo", "null", "MP4", ""})
        EXPECT_FALSE(IsSupportedFormat(f)) << f;
}

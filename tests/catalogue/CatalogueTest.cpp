// Every entry of the shipped catalogue converts a short clip into the file its profile promises.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <map>

#include "engine/Conversion.h"
#include "engine/ConvertTask.h"
#include "profiles/ProfileDeploy.h"
#include "support/EventLoop.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// One catalogue line, flattened: name is the path of captions shown in failure messages, file is
// the profile to load and gives the test its name, and ext is what the catalogue says the
// extension is.
struct Entry {
    QString name;
    QString file;
    QString ext;
};

// Runs while the tests are being registered, outside any test, so it cannot assert. A catalogue
// that does not load gives an empty list and therefore no conversion tests; the count in
// CatalogueIconsTest catches that.
std::vector<Entry> Entries() {
    TProfileDeploy deploy;
    std::vector<Entry> entries;
    if (!deploy.LoadFromFile(REELCAST_PROGRAM_DIR "/profiles/RCDeploy.xpf"))
        return entries;
    for (const TCategoryInfo& c : deploy.Categories)
        for (const TFormatInfo& f : c.Formats)
            for (const TProfileInfo& p : f.Profiles)
                entries.push_back(
                    {c.Caption + '/' + f.Caption + '/' + p.ProfileName, p.ProfileFile, p.Ext});
    return entries;
}

// What ffprobe calls what our profiles write.
QString ProbedCodec(const TProfile& p, const char* key) {
    const TProfileItem* item = p.FindItem(key);
    // A profile without the key gives an empty name, which matches no real codec, so the
    // comparison in the test fails visibly.
    if (!item)
        return {};
    // For these two profile types the expected codec follows from the type alone; the item's value
    // is not looked at.
    if (p.ProfileType == TProfileType::WMV)
        return std::string(key) == "vcodec" ? "wmv2" : "wmav2";
    if (p.ProfileType == TProfileType::Real)
        return std::string(key) == "vcodec" ? "rv20" : "ac3";
    // Profiles name the encoder while ffprobe names the codec, so libx264 has to be compared as
    // h264. A value not in the table, such as aac, is returned unchanged.
    static const std::map<QString, QString> names = {{"libx264", "h264"},   {"libx265", "hevc"},
                                                     {"libvpx", "vp8"},     {"libvpx-vp9", "vp9"},
                                                     {"flv", "flv1"},       {"libtheora", "theora"},
                                                     {"libmp3lame", "mp3"}, {"libvorbis", "vorbis"},
                                                     {"libopus", "opus"},   {"libsvtav1", "av1"}};
    const auto it = names.find(item->Value);
    return it == names.end() ? item->Value : it->second;
}

// The four-character tag of the first video stream, as ffprobe reads it.
QString VideoCodecTag(const QString& path) {
    QProcess probe;
    // The output options leave out the section wrapper and the key, so that the bare tag is
    // printed; trimmed() then takes off the line end.
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=codec_tag_string", "-of", "default=nw=1:nk=1", path});
    if (!probe.waitForFinished(60000))
        return {};
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

}  // namespace

class CatalogueTest : public ::testing::TestWithParam<Entry> {};

TEST_P(CatalogueTest, EntryConvertsAClip) {
    const Entry& e = GetParam();
    TProfile profile;
    ASSERT_TRUE(profile.LoadFromFile(REELCAST_PROGRAM_DIR "/profiles/" + e.file))
        << e.file.toStdString();
    // The extension is stored twice, in the catalogue and in the profile file, and the two must
    // agree.
    EXPECT_EQ(profile.Ext, e.ext);
    TempDir dir;
    TVideoConvertTask task(Fixture("small.mp4"));
    ASSERT_TRUE(task.VideoInfo.Read(true, BuiltInOnly));
    task.ApplyProfile(profile);
    task.OutputFile = dir.File("out." + profile.Ext);
    TConversion c(task);
    bool finished = false;
    // Connected before Start, so that the signal cannot be missed. The lambda sets a local flag by
    // reference, and PumpUntil keeps events running until it is set or the time is up.
    QObject::connect(&c, &TConversion::Finished, [&] { finished = true; });
    c.Start();
    ASSERT_TRUE(PumpUntil([&] { return finished; }, 240000));
    // The signal says that the conversion has ended; the result says whether it ended well.
    EXPECT_EQ(c.Result(), TConvertResult::Finished) << e.name.toStdString();

    const ProbeResult probe = Probe(task.OutputFile);
    ASSERT_TRUE(probe.ok) << e.name.toStdString();
    // The presence of the item decides, whatever its value. Such a profile must write no video
    // stream at all.
    const bool audioOnly = profile.FindItem("vn") != nullptr;
    const ProbeStream* v = probe.First("video");
    if (audioOnly) {
        EXPECT_EQ(v, nullptr) << e.name.toStdString();
    } else {
        ASSERT_NE(v, nullptr) << e.name.toStdString();
        EXPECT_EQ(v->codec, ProbedCodec(profile, "vcodec")) << e.name.toStdString();
        int32_t w = 0, h = 0;
        profile.GetFrameSize(w, h);
        // A dimension the profile leaves at 0 is expected to be that of the clip, 160x120. Width
        // and height are judged separately.
        EXPECT_EQ(v->width, w ? w : 160) << e.name.toStdString();
        EXPECT_EQ(v->height, h ? h : 120) << e.name.toStdString();
        // The picture layout (its bit depth) and the codec tag the profile asks for.
        if (const TProfileItem* format = profile.FindItem("pix_fmt")) {
            EXPECT_EQ(v->pixelFormat, format->Value) << e.name.toStdString();
        }
        if (const TProfileItem* tag = profile.FindItem("vtag")) {
            EXPECT_EQ(VideoCodecTag(task.OutputFile), tag->Value) << e.name.toStdString();
        }
    }
    const ProbeStream* a = probe.First("audio");
    ASSERT_NE(a, nullptr) << e.name.toStdString();
    EXPECT_EQ(a->codec, ProbedCodec(profile, "acodec")) << e.name.toStdString();
    // Allows 1.65 to 2.35 seconds, which is wider than in the plug-in tests because many
    // containers and codecs share this one check.
    EXPECT_NEAR(probe.duration, 2.0, 0.35) << e.name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shipped, CatalogueTest, ::testing::ValuesIn(Entries()),
                         [](const auto& info) {
                             // Test names may hold letters, digits and underscores, so the file
                             // name is cut at its first dot and other characters are replaced:
                             // a-b.xpf becomes a_b. The results must stay unique, so two files may
                             // not differ in punctuation alone.
                             std::string name = info.param.file.toStdString();
                             name = name.substr(0, name.find('.'));
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(CatalogueIconsTest, EveryIconIsThereInItsSize) {
    TProfileDeploy deploy;
    ASSERT_TRUE(deploy.LoadFromFile(REELCAST_PROGRAM_DIR "/profiles/RCDeploy.xpf"));
    const QString icons = REELCAST_PROGRAM_DIR "/Skin/Icons/";
    // Uses EXPECT, so one run reports every bad icon. An image that cannot be read is null and
    // measures 0 by 0, so it fails the size checks too.
    auto check = [&](const QString& file, int w, int h) {
        const QImage image(icons + file);
        EXPECT_FALSE(image.isNull()) << file.toStdString();
        EXPECT_EQ(image.width(), w) << file.toStdString();
        EXPECT_EQ(image.height(), h) << file.toStdString();
    };
    // Guards against a catalogue that is empty or cut short, for which the loops below would check
    // little or nothing and still pass.
    EXPECT_GE(Entries().size(), 25u);
    // Categories, formats and profiles each have their own icon size, which the catalogue itself
    // states.
    for (const TCategoryInfo& c : deploy.Categories) {
        check(c.IconFileName, deploy.CategoryIconWidth, deploy.CategoryIconHeight);
        for (const TFormatInfo& f : c.Formats) {
            check(f.IconFileName, deploy.FormatIconWidth, deploy.FormatIconHeight);
            for (const TProfileInfo& p : f.Profiles)
                check(p.IconFileName, deploy.ProfileIconWidth, deploy.ProfileIconHeight);
        }
    }
}

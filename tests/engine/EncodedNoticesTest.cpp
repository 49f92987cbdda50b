#include <gtest/gtest.h>
#include <QObject>

#include <cstring>
#include <thread>
#include <vector>

#include "engine/EncodedNotices.h"
#include "support/EventLoop.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

struct PictureFree {
    void operator()(Picture* p) const { quillon_free_picture(p); }
};
using PicturePtr = std::unique_ptr<Picture, PictureFree>;

// A grey IYUV picture whose first byte is marked.
PicturePtr Marked(uint8_t mark) {
    PicturePtr p(quillon_create_picture(64, 48, PixelFormatIYUV));
    std::memset(p->data, 128, p->size);
    p->data[0] = mark;
    return p;
}

}  // namespace

TEST(EncodedNoticesTest, PicturesFromAnotherThreadMakeOneNoticeAndOneCopyOnRequest) {
    QObject context;
    TEncodedNotices notices(&context);
    std::vector<TEncodedPictures> seen;
    std::vector<int> marks;  // first byte of each picture handed over
    notices.SetHandlers(
        [&](const TEncodedPictures& n) {
            seen.push_back(n);
            marks.push_back(n.Latest ? n.Latest->data[0] : -1);
        },
        nullptr);
    const PicturePtr first = Marked(1), later = Marked(2);

    // However many pictures come while the main thread is busy, one notice carries them all.
    std::thread([&] {
        for (int i = 0; i < 1000; ++i)
            notices.PictureEncoded(later.get(), i * 0.04, (i + 1) * 0.04);
    }).join();
    ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }, 5000));
    Pump(50);  // a second notice would come now
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Count, 1000);
    EXPECT_DOUBLE_EQ(seen[0].End, 40.0);
    EXPECT_EQ(marks[0], -1);  // no copy was asked for

    // Asked for, the first picture after the request is copied, once.
    notices.WantPicture();
    std::thread([&] {
        notices.PictureEncoded(first.get(), 40.0, 40.04);
        notices.PictureEncoded(later.get(), 40.04, 40.08);
    }).join();
    ASSERT_TRUE(PumpUntil([&] { return seen.size() == 2; }, 5000));
    EXPECT_EQ(seen[1].Count, 2);
    EXPECT_EQ(marks[1], 1);
    std::thread([&] { notices.PictureEncoded(first.get(), 40.08, 40.12); }).join();
    ASSERT_TRUE(PumpUntil([&] { return seen.size() == 3; }, 5000));
    EXPECT_EQ(marks[2], -1);
}

TEST(EncodedNoticesTest, SoundIsCountedAndNothingIsPostedWithoutHandlers) {
    QObject context;
    TEncodedNotices notices(&context);
    std::vector<TEncodedSound> seen;
    notices.SetHandlers(nullptr, [&](const TEncodedSound& n) { seen.push_back(n); });
    std::thread([&] {
        for (int i = 0; i < 10; ++i)
            notices.SoundEncoded(4096, i * 0.1, (i + 1) * 0.1);
        notices.PictureEncoded(nullptr, 0, 0.04);  // nobody counts pictures
    }).join();
    notices.Flush();  // what the finish notice does before it is delivered
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Blocks, 10);
    EXPECT_EQ(seen[0].Bytes, 40960);
    EXPECT_DOUBLE_EQ(seen[0].End, 1.0);
    Pump(50);  // the notice posted meanwhile finds nothing left
    EXPECT_EQ(seen.size(), 1u);
}

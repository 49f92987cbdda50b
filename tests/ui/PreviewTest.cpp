#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <array>
#include <memory>
#include <string>

#include "engine/ConvertTask.h"
#include "engine/Playback.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/Media.h"
#include "ui/preview/CropFrame.h"
#include "ui/preview/ImageView.h"
#include "ui/preview/OriginalPreviewHelper.h"
#include "ui/preview/OutputPreviewHelper.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// A source playing for a preview, as the windows play it, held still at its first pictures.
class Playing {
  public:
    explicit Playing(const QString& source) : task_(source) {
        EXPECT_TRUE(task_.VideoInfo.Read(true, BuiltInOnly));
    }
    ~Playing() {
        if (playback_) {
            playback_->Stop();
            PumpUntil([&] { return playback_->Stopped(); }, 5000);
        }
    }
    // Gives the listener the playback's pictures, plays until the view shows a picture, then
    // pauses.
    bool Start(std::unique_ptr<TVideoPreviewHelper> listener, TImageView& view) {
        listener_ = std::move(listener);
        playback_ = std::make_unique<TPlayback>(task_);
        TVideoPreviewHelper* l = listener_.get();
        TPlayback* p = playback_.get();
        QObject::connect(p, &TPlayback::Began, [l, p](int w, int h, int format) {
            l->SourceAspect = p->SourceAspect();
            l->Begin(w, h, format);
        });
        QObject::connect(p, &TPlayback::PictureDecoded,
                         [l](const TSharedPicture& picture) { l->Show(picture); });
        QObject::connect(p, &TPlayback::Ended, [l] { l->End(); });
        if (!playback_->Play() || !PumpUntil([&] { return view.PicturesShown() >= 2; }, 30000))
            return false;
        playback_->Pause();
        return true;
    }

  private:
    TVideoConvertTask task_;
    std::unique_ptr<TVideoPreviewHelper> listener_;
    std::unique_ptr<TPlayback> playback_;  // goes before the listener it tells
};

void Mouse(TImageView& view, QEvent::Type type, QPointF at) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

void Drag(TImageView& view, QPointF from, QPointF to) {
    Mouse(view, QEvent::MouseButtonPress, from);
    Mouse(view, QEvent::MouseMove, (from + to) / 2);
    Mouse(view, QEvent::MouseMove, to);
    Mouse(view, QEvent::MouseButtonRelease, to);
}

// The middle of one side of the cropping rectangle, where a press grabs that side alone.
QPoint SideMiddle(const QRectF& r, int side) {
    const QPointF middle[] = {{r.left(), r.center().y()},
                              {r.center().x(), r.top()},
                              {r.right(), r.center().y()},
                              {r.center().x(), r.bottom()}};
    return middle[side].toPoint();
}

// Each side's value of a crop, in the order left, top, right, bottom.
std::array<int, 4> Sides(const TEdges& crop) {
    return {crop.Left, crop.Top, crop.Right, crop.Bottom};
}

bool IsBlack(QRgb c) {
    return qRed(c) < 24 && qGreen(c) < 24 && qBlue(c) < 24;
}

}  // namespace

// A PAL source with the output left open is shrunk to the view and rounded down to multiples of
// 4: 720 x 576 in 319 x 276 is 319 x 255, shown as 316 x 252, upright; a new zoom mode redraws
// the held picture at once.
TEST(PreviewTest, OutputPreviewFitsThePictureIntoTheView) {
    FakeDesktop desktop;
    TImageView view;
    view.resize(319, 276);
    view.show();
    auto owned = std::make_unique<TOutputPreviewHelper>(&view);
    TOutputPreviewHelper* helper = owned.get();
    helper->SetOutputSize(0, 0);
    Playing playing(Fixture("pal.avi"));
    ASSERT_TRUE(playing.Start(std::move(owned), view));
    EXPECT_TRUE(helper->Prepared());
    EXPECT_EQ(view.Picture().size(), QSize(316, 252));
    // Colour bars: grey at the top left, yellow next to it; blue and black below.
    const QImage& picture = view.Picture();
    const QRgb grey = picture.pixel(10, 10), yellow = picture.pixel(316 * 3 / 14, 20);
    EXPECT_NEAR(qRed(grey), 191, 12);
    EXPECT_NEAR(qBlue(grey), 191, 12);
    EXPECT_GT(qRed(yellow), 150);
    EXPECT_LT(qBlue(yellow), 40);
    EXPECT_FALSE(IsBlack(picture.pixel(158, 10)));

    const int shown = view.PicturesShown();
    helper->SetZoomMode(TZoomMode::Aspect16x9);
    EXPECT_EQ(view.PicturesShown(), shown + 1);
    // 16:9 inside 316 x 252: a picture 177 rows high between bars of 36 and 39 rows.
    EXPECT_EQ(view.Picture().size(), QSize(316, 252));
    EXPECT_TRUE(IsBlack(view.Picture().pixel(158, 10)));
    EXPECT_TRUE(IsBlack(view.Picture().pixel(158, 245)));
    EXPECT_FALSE(IsBlack(view.Picture().pixel(10, 60)));

    // A crop taken off the sides: the narrower picture fits the view's height.
    helper->SetZoomMode(TZoomMode::LetterBox);
    helper->SetCrop({100, 0, 100, 0});
    EXPECT_EQ(view.Picture().size(), QSize(248, 276));
}

// A VGA source in a 367 x 276 view is shown at 364 x 272; the rectangle dragged a quarter of the
// way in from the left crops about 160 source pixels, whatever size the view has; the shade
// halves the picture's brightness outside the rectangle and leaves it alone inside.
TEST(PreviewTest, OriginalPreviewCropsByDragging) {
    FakeDesktop desktop;
    for (const QSize size : {QSize(367, 276), QSize(500, 300)}) {
        SCOPED_TRACE(size.width());
        TImageView view;
        view.resize(size);
        view.show();
        auto owned = std::make_unique<TOriginalPreviewHelper>(&view);
        TOriginalPreviewHelper* helper = owned.get();
        std::vector<TEdges> told;
        helper->SetOnCropChanged([&](const TEdges& crop) { told.push_back(crop); });
        helper->SetShowCropArea(true);
        Playing playing(Fixture("vga.avi"));
        ASSERT_TRUE(playing.Start(std::move(owned), view));
        if (size.width() == 367) {
            EXPECT_EQ(view.Picture().size(), QSize(364, 272));
        }
        const QRect r = view.PictureRect();
        ASSERT_FALSE(r.isEmpty());
        ASSERT_NE(helper->CropFrame(), nullptr);
        EXPECT_EQ(helper->CropFrame()->Rect(), QRectF(r));

        // Given by code: placed, and told back.
        helper->SetCrop({64, 48, 64, 48});
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), (TEdges{64, 48, 64, 48}));
        const double sx = r.width() / 640.0, sy = r.height() / 480.0;
        EXPECT_NEAR(helper->CropFrame()->Rect().left(), r.left() + 64 * sx, 1e-6);
        EXPECT_NEAR(helper->CropFrame()->Rect().bottom(), r.top() + r.height() - 48 * sy, 1e-6);
        helper->SetCrop({});

        const double y = r.center().y();
        Drag(view, QPointF(r.left(), y), QPointF(r.left() + r.width() / 4.0, y));
        ASSERT_FALSE(told.empty());
        EXPECT_NEAR(told.back().Left, 160, 2);
        EXPECT_EQ(told.back().Right, 0);
        EXPECT_EQ(told.back().Top, 0);
        EXPECT_EQ(helper->Crop(), told.back());

        const QImage shot = view.grab().toImage();
        const QPoint shaded(r.left() + r.width() / 8, static_cast<int>(y));
        const QPoint clear(r.left() + r.width() * 5 / 8, static_cast<int>(y));
        for (const QPoint at : {shaded, clear}) {
            const QRgb drawn = shot.pixel(at), source = view.Picture().pixel(at - r.topLeft());
            const double factor = at == shaded ? (255 - 127) / 255.0 : 1.0;
            EXPECT_NEAR(qRed(drawn), qRed(source) * factor, 2);
            EXPECT_NEAR(qGreen(drawn), qGreen(source) * factor, 2);
            EXPECT_NEAR(qBlue(drawn), qBlue(source) * factor, 2);
        }
        EXPECT_GT(qGray(view.Picture().pixel(shaded - r.topLeft())), 40);  // something to darken

        // Hidden, the crop area neither shades nor takes the mouse.
        helper->SetShowCropArea(false);
        EXPECT_EQ(view.grab().toImage().pixel(shaded), view.Picture().pixel(shaded - r.topLeft()));
        const size_t before = told.size();
        Drag(view, QPointF(r.left() + r.width() / 4.0, y), QPointF(r.center().x(), y));
        EXPECT_EQ(told.size(), before);
        helper->SetShowCropArea(true);
    }
}

// Dragging keeps the rectangle on the picture: a moved rectangle keeps its size and is shifted
// back at the edge it crossed, a dragged edge stops at the picture's edge, and the rectangle
// never gets smaller than 16 view pixels.
TEST(PreviewTest, CropRectangleStaysOnThePicture) {
    FakeDesktop desktop;
    TImageView view;
    view.resize(367, 276);
    view.show();
    auto owned = std::make_unique<TOriginalPreviewHelper>(&view);
    TOriginalPreviewHelper* helper = owned.get();
    helper->SetShowCropArea(true);
    Playing playing(Fixture("vga.avi"));
    ASSERT_TRUE(playing.Start(std::move(owned), view));
    const QRect r = view.PictureRect();
    const double y = r.center().y(), right = r.left() + r.width();
    const double least = TCropFrame::kMinimumSize / (r.width() / 640.0);  // in source pixels

    Drag(view, QPointF(right, y), QPointF(right - r.width() / 2.0, y));
    EXPECT_NEAR(helper->Crop().Right, 320, 2);
    EXPECT_EQ(helper->Crop().Left, 0);
    Drag(view, QPointF(r.left() + 40, y), QPointF(r.left() + 40 + 1000, y + 1000));
    EXPECT_NEAR(helper->Crop().Left, 320, 2);
    EXPECT_EQ(helper->Crop().Right, 0);
    EXPECT_EQ(helper->Crop().Top, 0);
    EXPECT_EQ(helper->Crop().Bottom, 0);
    Drag(view, QPointF(right - 40, y), QPointF(right - 40 - 1000, y));
    EXPECT_EQ(helper->Crop().Left, 0);
    EXPECT_NEAR(helper->Crop().Right, 320, 2);
    Drag(view, QPointF(r.left(), y), QPointF(r.left() - 100, y));
    EXPECT_EQ(helper->Crop().Left, 0);
    Drag(view, QPointF(r.left(), y), QPointF(right + 100, y));
    EXPECT_NEAR(640 - helper->Crop().Left - helper->Crop().Right, least, 2);
}

// A drag of one side of the rectangle changes that side's crop and no other, at every step, and a
// drag back to where it began gives the value it began with; whether the picture is shown smaller
// or larger than the source, and at sizes that divide into no whole scale.
TEST(PreviewTest, DraggingOneSideOfTheCropKeepsTheOthers) {
    struct Case {
        const char* fixture;
        QSize view;
    };
    const Case cases[] = {
        {"vga.avi", QSize(367, 276)},   // 640 x 480 at 364 x 272
        {"long.avi", QSize(700, 500)},  // 320 x 240 at 664 x 500
        {"odd.avi", QSize(500, 400)},   // 718 x 405 at 500 x 280
        {"odd.avi", QSize(1001, 700)},  // 718 x 405 at 1000 x 564
    };
    const TEdges start{37, 23, 51, 19};
    const char* const names[] = {"left", "top", "right", "bottom"};
    FakeDesktop desktop;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " in " + std::to_string(c.view.width()));
        TImageView view;
        view.resize(c.view);
        view.show();
        auto owned = std::make_unique<TOriginalPreviewHelper>(&view);
        TOriginalPreviewHelper* helper = owned.get();
        std::vector<TEdges> told;
        helper->SetOnCropChanged([&](const TEdges& crop) { told.push_back(crop); });
        helper->SetShowCropArea(true);
        Playing playing(Fixture(c.fixture));
        ASSERT_TRUE(playing.Start(std::move(owned), view));
        const QRect picture = view.PictureRect();
        ASSERT_FALSE(picture.isEmpty());
        const double scale[] = {picture.width() / double(helper->SourceWidth()),
                                picture.height() / double(helper->SourceHeight())};
        for (int side = 0; side < 4; ++side) {
            SCOPED_TRACE(names[side]);
            helper->SetCrop(start);
            const QPoint from = SideMiddle(helper->CropFrame()->Rect(), side);
            // Inwards by 15 pixels, in three steps, then back.
            const QPoint inwards = side == 0   ? QPoint(1, 0)
                                   : side == 1 ? QPoint(0, 1)
                                   : side == 2 ? QPoint(-1, 0)
                                               : QPoint(0, -1);
            told.clear();
            QTest::mousePress(&view, Qt::LeftButton, {}, from);
            for (int step : {4, 9, 15})
                QTest::mouseMove(&view, from + inwards * step);
            QTest::mouseRelease(&view, Qt::LeftButton, {}, from + inwards * 15);
            ASSERT_FALSE(told.empty());
            const auto moved = Sides(told.back());
            EXPECT_NEAR(moved[side], Sides(start)[side] + 15 / scale[side % 2], 1);
            for (const TEdges& crop : told)
                for (int other = 0; other < 4; ++other)
                    if (other != side) {
                        EXPECT_EQ(Sides(crop)[other], Sides(start)[other]) << names[other];
                    }

            QTest::mousePress(&view, Qt::LeftButton, {}, from + inwards * 15);
            QTest::mouseMove(&view, from + inwards * 7);
            QTest::mouseRelease(&view, Qt::LeftButton, {}, from);
            EXPECT_EQ(Sides(helper->Crop()), Sides(start));
        }
    }
}

// The rectangle moved whole keeps the crop's size in source pixels, also against the picture's
// edges.
TEST(PreviewTest, MovingTheCropRectangleKeepsItsSize) {
    FakeDesktop desktop;
    TImageView view;
    view.resize(500, 400);
    view.show();
    auto owned = std::make_unique<TOriginalPreviewHelper>(&view);
    TOriginalPreviewHelper* helper = owned.get();
    std::vector<TEdges> told;
    helper->SetOnCropChanged([&](const TEdges& crop) { told.push_back(crop); });
    helper->SetShowCropArea(true);
    Playing playing(Fixture("odd.avi"));
    ASSERT_TRUE(playing.Start(std::move(owned), view));
    const TEdges start{101, 57, 133, 71};
    helper->SetCrop(start);
    const QPoint from = helper->CropFrame()->Rect().center().toPoint();
    told.clear();
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    for (const QPoint by : {QPoint(3, 1), QPoint(17, -9), QPoint(-400, 300), QPoint(400, -300)})
        QTest::mouseMove(&view, from + by);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, from + QPoint(400, -300));
    ASSERT_FALSE(told.empty());
    for (const TEdges& crop : told) {
        EXPECT_EQ(crop.Left + crop.Right, start.Left + start.Right);
        EXPECT_EQ(crop.Top + crop.Bottom, start.Top + start.Bottom);
    }
    // Pushed to the top right corner.
    EXPECT_EQ(told.back().Right, 0);
    EXPECT_EQ(told.back().Top, 0);
}

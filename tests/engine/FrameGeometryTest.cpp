/*
 * Feeds source size, output size, crop, zoom mode and pixel aspects into a geometry object and
 * checks the output size, source margins and pads that come out. Each case sets its inputs first,
 * then calls ComputeGeometry, and reads the results after that. One test walks a table of worked
 * cases. The other two sweep the zoom modes with crops and pixel aspects that make no sense, once
 * with an output size derived from the source and once with a given one. No state is shared, since
 * a fresh geometry object is made for each combination.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "backends/FrameGeometry.h"

using namespace reelcast;

namespace {

// One row of the table: the inputs of a computation, then what it must yield. The three aspects at
// the end have defaults, so rows about square pixels can leave them out.
struct GeometryCase {
    const char* name;
    // Source size, then the wanted output size. An output of 0 x 0 asks for the original size,
    // worked out from the cropped source; a given size may still be rounded down, as 642 x 481
    // becomes 640 x 480.
    int sw, sh, ow, oh;
    // The crop asked for, in source pixels, in the order left, top, right, bottom.
    int cl, ct, cr, cb;
    // A plain number so that a row can also hold one outside the known modes. By the rows below, 0
    // is letter box, 1 full, 2 pan and scan, 3 bars for 4:3 and 4 bars for 16:9; 9 must act like
    // 0.
    int mode;
    // Both are 0 when there is nothing to show, for example when a height of 2 rounds down to 0.
    int outW, outH;
    // True where the source keeps its shape and loses no more than the crop. Bars are then not
    // counted in the pads: 1280 x 720 into 640 x 480 expects pads of 0. Once rounding takes extra
    // columns or rows, as with a crop of 5 and 5, it is false.
    bool keep;
    // Everything cut from the source, the crop included. With 8 columns cropped on each side at
    // 64:45, 704 columns show as 1001, rounded to 1000; that needs 703 source columns, so one more
    // goes and the margins are 8 and 9.
    int margins[4];  // left, top, right, bottom
    // Black bars in output pixels, in the same order as the margins. For 16:9 in 720 x 576 the
    // picture takes 720 * 9 / 16 = 405 rows, and the 171 left over are split into 84 and 87. At
    // 4:3 in 720 x 360 it takes 480 columns, leaving 120 on each side.
    int pads[4];
    // Width to height of one source pixel. At 64:45, 720 columns are seen as 1024; at 8:9 they are
    // seen as 640.
    int sar[2] = {0, 0};          // of the source; 0/0 square
    int fixedAspect[2] = {0, 0};  // an aspect the output must have; 0/0 none
    // When a picture is stretched to fill the output, its shape moves into the pixels: 16:9 shown
    // in 640 x 480 needs pixels of (16/9) / (4/3) = 4:3.
    int outAspect[2] = {0, 0};    // expected pixel aspect of the output; 0/0 not checked
};

}  // namespace

TEST(FrameGeometryTest, Table) {
    const GeometryCase cases[] = {
        {"crop 6 and 6", 720, 576, 0, 0, 6, 0, 6, 0, 0, 708, 576, true, {6, 0, 6, 0}, {0, 0, 0, 0}},
        // 710 columns in a frame of 708: a fit would leave a row of black above and below; the
        // source gives up two more columns instead.
        // Kept as large as the source, 405 rows round to 404: one row goes, no columns of black.
        {"720x405, original size",
         720,
         405,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         720,
         404,
         false,
         {0, 0, 0, 1},
         {0, 0, 0, 0}},
        // Real bars are kept.
        {"16:9 letterboxed into 4:3",
         1280,
         720,
         640,
         480,
         0,
         0,
         0,
         0,
         0,
         640,
         480,
         true,
         {0, 0, 0, 0},
         {0, 0, 0, 0}},
        {"crop 5 and 5",
         720,
         576,
         0,
         0,
         5,
         0,
         5,
         0,
         0,
         708,
         576,
         false,
         {6, 0, 6, 0},
         {0, 0, 0, 0}},
        {"full", 720, 576, 642, 481, 0, 0, 0, 0, 1, 640, 480, false, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"16:9 in 720x576",
         720,
         576,
         720,
         576,
         0,
         0,
         0,
         0,
         4,
         720,
         576,
         false,
         {0, 0, 0, 0},
         {0, 84, 0, 87}},
        {"4:3 in 640x480",
         720,
         576,
         640,
         480,
         0,
         0,
         0,
         0,
         3,
         640,
         480,
         false,
         {0, 0, 0, 0},
         {0, 0, 0, 0}},
        {"4:3 in 720x360",
         720,
         576,
         720,
         360,
         0,
         0,
         0,
         0,
         3,
         720,
         360,
         false,
         {0, 0, 0, 0},
         {120, 0, 120, 0}},
        {"pan and scan, too tall",
         720,
         576,
         720,
         480,
         0,
         0,
         0,
         0,
         2,
         720,
         480,
         false,
         {0, 48, 0, 48},
         {0, 0, 0, 0}},
        {"pan and scan, too wide",
         960,
         480,
         640,
         480,
         0,
         0,
         0,
         0,
         2,
         640,
         480,
         false,
         {160, 0, 160, 0},
         {0, 0, 0, 0}},
        {"unknown mode keeps the aspect",
         320,
         240,
         0,
         0,
         0,
         0,
         0,
         0,
         9,
         320,
         240,
         true,
         {0, 0, 0, 0},
         {0, 0, 0, 0}},
        // Nothing to show: an empty output, never a division by zero.
        {"source under 4 pixels",
         3,
         3,
         0,
         0,
         0,
         0,
         0,
         0,
         2,
         0,
         0,
         false,
         {0, 0, 0, 0},
         {0, 0, 0, 0}},
        {"zero output height",
         720,
         576,
         720,
         2,
         0,
         0,
         0,
         0,
         3,
         0,
         0,
         false,
         {0, 0, 0, 0},
         {0, 0, 0, 0}},
        {"crop eats the source",
         100,
         100,
         0,
         0,
         50,
         0,
         50,
         0,
         2,
         0,
         0,
         false,
         {50, 0, 50, 0},
         {0, 0, 0, 0}},
        // Pixels that are not square: a 16:9 PAL DVD picture is 720 x 576 at 64:45.
        {"16:9 DVD, original size, letter box: as it is seen",
         720,
         576,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         1024,
         576,
         true,
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         {64, 45},
         {0, 0},
         {1, 1}},
        {"4:3 NTSC DVD, original size: narrower",
         720,
         480,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         640,
         480,
         true,
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         {8, 9},
         {0, 0},
         {1, 1}},
        {"16:9 DVD, original size, full: the pixels stay as they are",
         720,
         576,
         0,
         0,
         0,
         0,
         0,
         0,
         1,
         720,
         576,
         false,
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         {64, 45},
         {0, 0},
         {64, 45}},
        {"16:9 DVD, full into 640x480: the output's pixels keep the shape",
         720,
         576,
         640,
         480,
         0,
         0,
         0,
         0,
         1,
         640,
         480,
         false,
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         {64, 45},
         {0, 0},
         {4, 3}},
        {"square 16:9 full into 640x480",
         1280,
         720,
         640,
         480,
         0,
         0,
         0,
         0,
         1,
         640,
         480,
         false,
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         {0, 0},
         {0, 0},
         {4, 3}},
        {"full into an output of square pixels only",
         720,
         576,
         640,
         480,
         0,
         0,
         0,
         0,
         1,
         640,
         480,
         false,
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         {64, 45},
         {1, 1},
         {1, 1}},
        {"cropped 16:9 DVD, original size",
         720,
         576,
         0,
         0,
         8,
         0,
         8,
         0,
         0,
         1000,
         576,
         false,
         {8, 0, 9, 0},
         {0, 0, 0, 0},
         {64, 45},
         {0, 0},
         {1, 1}},
        // Cut to the 3:2 of the output from the 16:9 the viewer sees: 607 of 720 columns.
        {"16:9 DVD, pan and scan into 720x480",
         720,
         576,
         720,
         480,
         0,
         0,
         0,
         0,
         2,
         720,
         480,
         false,
         {57, 0, 56, 0},
         {0, 0, 0, 0},
         {64, 45},
         {0, 0},
         {1, 1}},
        {"16:9 DVD, 4:3 bars in 720x576 are in output pixels",
         720,
         576,
         720,
         576,
         0,
         0,
         0,
         0,
         3,
         720,
         576,
         false,
         {0, 0, 0, 0},
         {0, 18, 0, 18},
         {64, 45},
         {0, 0},
         {1, 1}},
    };
    // All rows run inside one test and the checks do not stop it, so each message carries the
    // row's name to tell which one failed.
    for (const GeometryCase& c : cases) {
        TFrameGeometry g;
        g.Clear();
        g.SetSourceSize(c.sw, c.sh);
        g.SetOutputSize(c.ow, c.oh);
        g.SetCrop(TEdges{c.cl, c.ct, c.cr, c.cb});
        // The cast lets the unknown mode 9 through, which must still give a usable geometry.
        g.SetMode(static_cast<TZoomMode>(c.mode));
        g.SetSourceAspect(TRatio{c.sar[0], c.sar[1]});
        g.SetOutputAspect(TRatio{c.fixedAspect[0], c.fixedAspect[1]});
        // Comes after all the setters, because the result depends on every input together: the pan
        // and scan cut, for instance, needs both sizes and the pixel aspect.
        g.ComputeGeometry();
        EXPECT_EQ(g.OutputWidth, c.outW) << c.name;
        EXPECT_EQ(g.OutputHeight, c.outH) << c.name;
        EXPECT_EQ(g.KeepAspect, c.keep) << c.name;
        // Takes the array by reference to keep its length of four in the type; a plain pointer
        // parameter would accept an array of any length.
        const auto edges = [](const int(&e)[4]) { return TEdges{e[0], e[1], e[2], e[3]}; };
        EXPECT_EQ(g.SourceMargins, edges(c.margins)) << c.name;
        EXPECT_EQ(g.Pads, edges(c.pads)) << c.name;
        // Empty must agree with the size: the rows that expect a width of 0 expect a height of 0
        // as well.
        EXPECT_EQ(g.Empty(), c.outW == 0) << c.name;
        // A first number of 0 marks a row that makes no claim about the output's pixel aspect.
        if (c.outAspect[0]) {
            // The extra parentheses are needed because the preprocessor does not see braces as
            // grouping and would split the macro's arguments at the comma.
            EXPECT_EQ(g.OutputAspect, (TRatio{c.outAspect[0], c.outAspect[1]})) << c.name;
        }
    }
}

// Each bad crop must end in an empty geometry whatever the mode and output size, so that no later
// step works with a zero or negative picture. A negative margin counts as bad too; it does not
// widen the source.
TEST(FrameGeometryTest, CropsThatLeaveNoPictureGiveNoGeometry) {
    // Margins from outside: huge, wrapping round in 32 bits, negative, or meeting in the middle.
    const TEdges crops[] = {{INT32_MAX, 0, 0, 0},         {0, INT32_MAX, 0, INT32_MAX},
                            {INT32_MAX, 0, INT32_MAX, 0}, {-8, 0, 0, 0},
                            {0, INT32_MIN, 0, 0},         {160, 0, 160, 0}};
    for (const TEdges& crop : crops) {
        for (int mode = 0; mode < kZoomModeCount; ++mode) {
            // Size 0 derives the output from the source, while 320 asks for 320 x 240. Both are
            // tried because a fixed output size must not hide that the source has nothing left.
            for (const int size : {0, 320}) {
                TFrameGeometry g;
                g.SetSourceSize(320, 240);
                g.SetOutputSize(size, size * 3 / 4);
                g.SetCrop(crop);
                g.SetMode(static_cast<TZoomMode>(mode));
                g.ComputeGeometry();
                EXPECT_TRUE(g.Empty()) << crop.Left << "," << crop.Top << " mode " << mode;
            }
        }
    }
    // The ordinary case beside the bad ones: 320 less 100 and 20 leaves 200.
    EXPECT_EQ(CroppedSize(320, 100, 20), 200);
}

// Instead of listing expected numbers, each result is compared with the one computed for square
// pixels under the same mode and output size.
TEST(FrameGeometryTest, ImplausiblePixelAspectsCountAsSquare) {
    // A damaged file can claim any sample aspect; the picture then keeps the shape of its pixels.
    const TRatio aspects[] = {{1, INT32_MAX}, {INT32_MAX, 1}, {1, 17}, {65535, 1}};
    for (const TRatio aspect : aspects) {
        for (int mode = 0; mode < kZoomModeCount; ++mode) {
            for (const int size : {0, 320}) {
                // Changes nothing but the two aspects between calls; size and mode come from the
                // loops, so any difference in the result is due to the aspect.
                const auto compute = [&](TRatio sourceAspect, TRatio outputAspect) {
                    TFrameGeometry g;
                    g.SetSourceSize(320, 240);
                    g.SetOutputSize(size, size * 3 / 4);
                    g.SetMode(static_cast<TZoomMode>(mode));
                    g.SetSourceAspect(sourceAspect);
                    g.SetOutputAspect(outputAspect);
                    g.ComputeGeometry();
                    return g;
                };
                // Empty ratios stand for no stated aspect and give the baseline.
                const TFrameGeometry square = compute({}, {});
                // The bad aspect is tried first as that of the source, then as the one demanded of
                // the output, since either can come from outside the geometry code.
                for (const TFrameGeometry& g : {compute(aspect, {}), compute({}, aspect)}) {
                    EXPECT_EQ(g.OutputWidth, square.OutputWidth) << aspect.Num << ":" << aspect.Den;
                    EXPECT_EQ(g.OutputHeight, square.OutputHeight);
                    EXPECT_EQ(g.Pads, square.Pads);
                    EXPECT_EQ(g.SourceMargins, square.SourceMargins);
                }
            }
        }
    }
}

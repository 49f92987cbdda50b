#include <gtest/gtest.h>

#include "backends/FrameGeometry.h"

using namespace reelcast;

namespace {

struct GeometryCase {
    const char* name;
    int sw, sh, ow, oh;
    int cl, ct, cr, cb;
    int mode;
    int outW, outH;
    bool keep;
    int margins[4];  // left, top, right, bottom
    int pads[4];
};

}  // namespace

TEST(FrameGeometryTest, Table) {
    const GeometryCase cases[] = {
        {"crop 6 and 6", 720, 576, 0, 0, 6, 0, 6, 0, 0, 708, 576, true, {6, 0, 6, 0}, {0, 0, 0, 0}},
        {"crop 5 and 5", 720, 576, 0, 0, 5, 0, 5, 0, 0, 708, 576, true, {5, 0, 5, 0}, {0, 0, 0, 0}},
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
    };
    for (const GeometryCase& c : cases) {
        TFrameGeometry g;
        g.Clear();
        g.SetSourceSize(c.sw, c.sh);
        g.SetOutputSize(c.ow, c.oh);
        g.SetCrop(TEdges{c.cl, c.ct, c.cr, c.cb});
        g.SetMode(static_cast<TZoomMode>(c.mode));
        g.ComputeGeometry();
        EXPECT_EQ(g.OutputWidth, c.outW) << c.name;
        EXPECT_EQ(g.OutputHeight, c.outH) << c.name;
        EXPECT_EQ(g.KeepAspect, c.keep) << c.name;
        const auto edges = [](const int(&e)[4]) { return TEdges{e[0], e[1], e[2], e[3]}; };
        EXPECT_EQ(g.SourceMargins, edges(c.margins)) << c.name;
        EXPECT_EQ(g.Pads, edges(c.pads)) << c.name;
        EXPECT_EQ(g.Empty(), c.outW == 0) << c.name;
    }
}

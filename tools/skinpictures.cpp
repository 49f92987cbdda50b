// Usage: skinpictures OUTPUT_FOLDER
// Draws the skin's fixed pictures (toolbar, task rows, preview and segment buttons) and the
// arrows of drop-down lists into OUTPUT_FOLDER as PNG files, each with an "@2x" copy for dense
// screens. The pictures follow the look of the catalogue icons: a rounded tile with a soft
// vertical gradient and a white sign. Run it by hand after changing a picture
// (QT_QPA_PLATFORM=offscreen works) and commit the files.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Draws small raster pictures from code and writes them to disk at scale 1 and scale 2. Tables
// pair a file name with a size, colours and a sign function; main walks them, has each entry drawn
// at both scales and stops at the first file that cannot be written. Signs place their shapes as
// fractions of the box they are given, so one sign serves several picture sizes. The painter is
// scaled before any drawing, so coordinates stay in units of the normal picture and the dense copy
// gains detail instead of being enlarged.
struct Tone {
    QColor top, bottom;
};

// The catalogue's colours.
const Tone kBlue{QColor(0x45, 0x94, 0xe6), QColor(0x28, 0x60, 0xb0)};
const Tone kSlate{QColor(0x5a, 0x64, 0x73), QColor(0x35, 0x3b, 0x45)};
const Tone kRed{QColor(0xf0, 0x5a, 0x6e), QColor(0xb5, 0x35, 0x48)};
const Tone kOrange{QColor(0xf8, 0xa5, 0x3a), QColor(0xd2, 0x74, 0x18)};
const Tone kPurple{QColor(0xb8, 0x60, 0xda), QColor(0x7b, 0x38, 0xa6)};
const Tone kGreen{QColor(0x4c, 0xc0, 0x7a), QColor(0x23, 0x8a, 0x4f)};

// A sign drawn in white inside box; hole is the tile's colour for cut-outs.
using Sign = std::function<void(QPainter&, const QRectF& box, const QColor& hole)>;

// One row of the table behind Draw. The size is in pixels at scale 1, and the name must end in a
// four-character extension because main cuts that many characters to build the dense name.
struct Picture {
    const char* file;
    QSize size;
    Tone tone;
    Sign sign;
};

// Turns fractions of the box into painter coordinates, with 0, 0 at the top left and y growing
// downwards. In a box 20 wide starting at 10, x = 0.5 gives 20. Fractions below 0 or above 1 are
// not clamped and land outside the box, which Cross relies on.
QPointF At(const QRectF& b, double x, double y) {
    return {b.left() + b.width() * x, b.top() + b.height() * y};
}

QRectF Part(const QRectF& b, double x, double y, double w, double h) {
    return {At(b, x, y), QSizeF(b.width() * w, b.height() * h)};
}

QPainterPath Polygon(const QRectF& b, std::initializer_list<std::pair<double, double>> points) {
    QPainterPath path;
    bool first = true;
    for (const auto& [x, y] : points) {
        // The first point has to be a move, since a line would start from the path's default
        // position at the origin and add a stray corner.
        if (first)
            path.moveTo(At(b, x, y));
        else
            path.lineTo(At(b, x, y));
        first = false;
    }
    path.closeSubpath();
    return path;
}

void Fill(QPainter& p, const QPainterPath& path, const QColor& color = Qt::white) {
    p.fillPath(path, color);
}

void FillRect(QPainter& p, const QRectF& r, const QColor& color = Qt::white) {
    QPainterPath path;
    path.addRect(r);
    Fill(p, path, color);
}

// The bars are filled one after the other. Put into a single path, their crossing would stay empty
// under the default odd-even fill rule. 0.39 + 0.22 + 0.39 makes 1, so each bar is centred.
void Plus(QPainter& p, const QRectF& b, const QColor&) {
    FillRect(p, Part(b, 0, 0.39, 1, 0.22));
    FillRect(p, Part(b, 0.39, 0, 0.22, 1));
}

void Minus(QPainter& p, const QRectF& b, const QColor&) {
    FillRect(p, Part(b, 0, 0.39, 1, 0.22));
}

void Cross(QPainter& p, const QRectF& b, const QColor&) {
    p.save();
    // The origin moves to the middle of the box so that the rotation turns the bars about their
    // own centre; c is the same box laid round that new origin.
    p.translate(b.center());
    p.rotate(45);
    const QRectF c(-b.width() / 2, -b.height() / 2, b.width(), b.height());
    // Bars of 1.1 make up for the turn: at 45 degrees they reach (0.55 + 0.1) * 0.707, about 0.46
    // of the box from the centre, so the cross still fits inside.
    FillRect(p, Part(c, -0.05, 0.4, 1.1, 0.2));
    FillRect(p, Part(c, 0.4, -0.05, 0.2, 1.1));
    // Undoes the shift and the turn, so that whatever is painted next uses the caller's
    // coordinates again.
    p.restore();
}

void ArrowUp(QPainter& p, const QRectF& b, const QColor&) {
    Fill(
        p,
        Polygon(
            b, {{0.5, 0}, {1, 0.52}, {0.68, 0.52}, {0.68, 1}, {0.32, 1}, {0.32, 0.52}, {0, 0.52}}));
}

void ArrowDown(QPainter& p, const QRectF& b, const QColor&) {
    Fill(
        p,
        Polygon(
            b, {{0.5, 1}, {1, 0.48}, {0.68, 0.48}, {0.68, 0}, {0.32, 0}, {0.32, 0.48}, {0, 0.48}}));
}

// The triangle sits right of the middle on purpose: its centre of mass is at (0.2 + 0.95 + 0.2) /
// 3 = 0.45, close to the centre, where a triangle fitted to the left edge would look off balance.
void Play(QPainter& p, const QRectF& b, const QColor&) {
    Fill(p, Polygon(b, {{0.2, 0.02}, {0.95, 0.5}, {0.2, 0.98}}));
}

void Stop(QPainter& p, const QRectF& b, const QColor&) {
    QPainterPath path;
    path.addRoundedRect(Part(b, 0.1, 0.1, 0.8, 0.8), b.width() * 0.08, b.width() * 0.08);
    Fill(p, path);
}

void Pause(QPainter& p, const QRectF& b, const QColor&) {
    FillRect(p, Part(b, 0.14, 0.05, 0.27, 0.9));
    FillRect(p, Part(b, 0.59, 0.05, 0.27, 0.9));
}

void Camera(QPainter& p, const QRectF& b, const QColor& hole) {
    QPainterPath body;
    body.addRoundedRect(Part(b, 0, 0.24, 1, 0.68), b.width() * 0.1, b.width() * 0.1);
    body.addRect(Part(b, 0.3, 0.08, 0.4, 0.2));
    Fill(p, body.simplified());
    QPainterPath lens;
    // The radii are taken from width and height separately, so the lens is round only in a square
    // box, which is what Draw passes. It must be painted after the body and before the pupil, as
    // each covers part of the one before.
    lens.addEllipse(At(b, 0.5, 0.58), b.width() * 0.22, b.height() * 0.22);
    Fill(p, lens, hole);
    QPainterPath pupil;
    pupil.addEllipse(At(b, 0.5, 0.58), b.width() * 0.1, b.height() * 0.1);
    Fill(p, pupil);
}

void Pencil(QPainter& p, const QRectF& b, const QColor&) {
    Fill(p, Polygon(b, {{0.0, 1.0}, {0.08, 0.68}, {0.7, 0.06}, {0.94, 0.3}, {0.32, 0.92}}));
}

void Film(QPainter& p, const QRectF& b, const QColor& hole) {
    // The frame thickness follows the box. A 16 pixel picture gives a box of 8.7, so the frame is
    // about 1.1 pixels thick.
    const double line = b.width() / 8;
    QPainterPath screen;
    screen.addRoundedRect(Part(b, 0, 0.06, 1, 0.88), line, line);
    Fill(p, screen);
    // Shrinking the outer rectangle by one line on each side leaves the frame; the triangle below
    // is measured from this inner screen, not from the whole box.
    const QRectF inside = Part(b, 0, 0.06, 1, 0.88).adjusted(line, line, -line, -line);
    FillRect(p, inside, hole);
    Fill(p, Polygon(inside.adjusted(line * 1.2, line * 0.6, -line * 0.8, -line * 0.6),
                    {{0, 0}, {1, 0.5}, {0, 1}}));
}

void Merge(QPainter& p, const QRectF& b, const QColor& hole) {
    FillRect(p, Part(b, 0.32, 0.0, 0.68, 0.6));
    const QRectF front = Part(b, 0.0, 0.4, 0.68, 0.6);
    const double gap = b.width() * 0.1;
    // A border in the tile's colour is painted over the rear rectangle before the front one goes
    // on, which makes the two read as separate sheets. The order rear, border, front must stay, or
    // the gap disappears.
    FillRect(p, front.adjusted(-gap, -gap, gap, gap), hole);
    FillRect(p, front);
}

void Segment(QPainter& p, const QRectF& b, const QColor&) {
    // The thin line is the whole length, the block on it the chosen piece, centred by 0.28 + 0.44
    // + 0.28, and the two posts close the ends.
    FillRect(p, Part(b, 0, 0.44, 1, 0.12));
    FillRect(p, Part(b, 0.28, 0.22, 0.44, 0.56));
    FillRect(p, Part(b, 0, 0.2, 0.12, 0.6));
    FillRect(p, Part(b, 0.88, 0.2, 0.12, 0.6));
}

void MarkIn(QPainter& p, const QRectF& b, const QColor&) {
    FillRect(p, Part(b, 0.04, 0, 0.16, 1));
    FillRect(p, Part(b, 0.04, 0, 0.34, 0.15));
    FillRect(p, Part(b, 0.04, 0.85, 0.34, 0.15));
    Fill(p, Polygon(b, {{0.42, 0.22}, {0.98, 0.5}, {0.42, 0.78}}));
}

// The bracket is MarkIn's mirrored, 0.04 to 0.2 becoming 0.8 to 0.96, but the triangle still
// points right. It therefore runs towards the bracket here and away from it in MarkIn.
void MarkOut(QPainter& p, const QRectF& b, const QColor&) {
    FillRect(p, Part(b, 0.8, 0, 0.16, 1));
    FillRect(p, Part(b, 0.62, 0, 0.34, 0.15));
    FillRect(p, Part(b, 0.62, 0.85, 0.34, 0.15));
    Fill(p, Polygon(b, {{0.02, 0.22}, {0.58, 0.5}, {0.02, 0.78}}));
}

void EvenParts(QPainter& p, const QRectF& b, const QColor&) {
    // Three blocks of 0.28 with gaps of 0.08 fill the width exactly, so the step is 0.36; changing
    // one number means changing the others.
    for (double x : {0.0, 0.36, 0.72})
        FillRect(p, Part(b, x, 0.25, 0.28, 0.5));
}

void Jump(QPainter& p, const QRectF& b, const QColor&) {
    Fill(p, Polygon(b, {{0.05, 0.1}, {0.7, 0.5}, {0.05, 0.9}}));
    FillRect(p, Part(b, 0.76, 0.1, 0.18, 0.8));
}

void Question(QPainter& p, const QRectF& b, const QColor&) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Only a working size: the outline is scaled to the box height below, so this number does not
    // set the final size. If the font is not installed Qt picks another, which changes the shape
    // of the sign but not its height.
    font.setPixelSize(100);
    QPainterPath mark;
    mark.addText(0, 0, font, QStringLiteral("?"));
    const QRectF r = mark.boundingRect();
    const double scale = b.height() / r.height();
    QTransform t;
    // The transform acts on the outline in reverse order of these calls: the glyph's centre goes
    // to the origin, is scaled there, then moves to the centre of the box. In another order the
    // scaling would also shift the glyph.
    t.translate(b.center().x(), b.center().y());
    t.scale(scale, scale);
    t.translate(-r.center().x(), -r.center().y());
    Fill(p, t.map(mark));
}

void Disc(QPainter& p, const QRectF& b, const QColor& hole) {
    QPainterPath disc;
    disc.addEllipse(b);
    Fill(p, disc);
    QPainterPath centre;
    centre.addEllipse(b.center(), b.width() * 0.16, b.height() * 0.16);
    Fill(p, centre, hole);
}

void Folder(QPainter& p, const QRectF& b, const QColor&) {
    QPainterPath folder;
    folder.addRoundedRect(Part(b, 0, 0.22, 1, 0.7), b.width() * 0.08, b.width() * 0.08);
    folder.addRoundedRect(Part(b, 0, 0.1, 0.45, 0.25), b.width() * 0.06, b.width() * 0.06);
    Fill(p, folder.simplified());
}

void Document(QPainter& p, const QRectF& b, const QColor& hole) {
    Fill(p, Polygon(b, {{0.12, 0}, {0.62, 0}, {0.88, 0.26}, {0.88, 1}, {0.12, 1}}));
    // A step of 0.18 and a height of 0.08 leave 0.1 of white between the text lines, and the first
    // starts below the cut corner, which ends at 0.26.
    for (double y : {0.42, 0.6, 0.78})
        FillRect(p, Part(b, 0.26, y, 0.48, 0.08), hole);
}

void Power(QPainter& p, const QRectF& b, const QColor&) {
    const double stroke = b.width() * 0.14;
    QPainterPathStroker stroker;
    stroker.setWidth(stroke);
    stroker.setCapStyle(Qt::RoundCap);
    // A ring open at the top, and the bar through the opening.
    QPainterPath ring;
    // The stroke spreads half its width to each side of the circle, so the circle is drawn in by
    // that much to keep the ring within the width. The extra 0.04 moves it down to balance the bar
    // sticking out at the top.
    const QRectF circle = b.adjusted(stroke / 2, stroke / 2 + b.height() * 0.04, -stroke / 2,
                                     -stroke / 2 + b.height() * 0.04);
    // Angles run counter-clockwise from three o'clock. Starting at 120 and sweeping 300 ends at
    // 420, that is 60, which leaves the 60 degrees round the top open. Without this move, arcTo
    // would first draw a line to the start of the arc.
    ring.arcMoveTo(circle, 120);
    ring.arcTo(circle, 120, 300);
    QPainterPath bar;
    bar.moveTo(At(b, 0.5, 0.0));
    bar.lineTo(At(b, 0.5, 0.46));
    Fill(p, stroker.createStroke(ring).united(stroker.createStroke(bar)));
}

// The arrows of drop-down lists and spin boxes: a bare chevron, no tile, in the colour of muted
// text of the light or the dark look.
void Chevron(QPainter& p, const QRectF& b, const QColor& color, bool down) {
    // In the 9 by 5 box from DrawArrow the pen is 1.5 wide. The points stay inside the box by 0.1
    // and 0.2 so that the round ends, 0.75 beyond them, still fit in the 10 by 6 picture.
    QPen pen(color, b.height() * 0.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const double top = down ? 0.2 : 0.8, bottom = down ? 0.8 : 0.2;
    QPainterPath path;
    path.moveTo(At(b, 0.1, top));
    path.lineTo(At(b, 0.5, bottom));
    path.lineTo(At(b, 0.9, top));
    // The painter has no brush by default, so the open path is only stroked and the chevron is not
    // filled in.
    p.drawPath(path);
}

struct Arrow {
    const char* file;
    QColor color;
    bool down;
};

const std::vector<Arrow>& Arrows() {
    static const std::vector<Arrow> arrows = {
        {"arrow_down.png", QColor(0x5f, 0x6b, 0x7a), true},
        {"arrow_up.png", QColor(0x5f, 0x6b, 0x7a), false},
        {"arrow_down_dark.png", QColor(0xb4, 0xbd, 0xc8), true},
        {"arrow_up_dark.png", QColor(0xb4, 0xbd, 0xc8), false},
    };
    return arrows;
}

QImage DrawArrow(const Arrow& arrow, int scale) {
    QImage image(QSize(10, 6) * scale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before painting; the parts left
    // untouched stay see-through.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    Chevron(p, QRectF(0.5, 0.5, 9, 5), arrow.color, arrow.down);
    return image;
}

// The tick of a checked box, white over the accent fill of either look.
QImage DrawCheckMark(int scale) {
    QImage image(QSize(10, 10) * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    const QRectF b(0.5, 0.5, 9, 9);
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(At(b, 0.08, 0.52));
    path.lineTo(At(b, 0.38, 0.82));
    path.lineTo(At(b, 0.92, 0.2));
    p.drawPath(path);
    return image;
}

// Built on the first call and kept until the program ends, so the reference stays valid for the
// caller's loop.
const std::vector<Picture>& Pictures() {
    static const std::vector<Picture> pictures = {
        {"preview_play.png", {14, 15}, kSlate, Play},
        {"preview_stop.png", {14, 15}, kSlate, Stop},
        {"preview_snapshot.png", {14, 15}, kSlate, Camera},
        {"preview_pause.png", {14, 15}, kSlate, Pause},
        {"add.png", {32, 32}, kBlue, Plus},
        {"remove.png", {32, 32}, kRed, Minus},
        {"moveup.png", {32, 32}, kSlate, ArrowUp},
        {"movedown.png", {32, 32}, kSlate, ArrowDown},
        {"edit.png", {32, 32}, kPurple, Pencil},
        {"start.png", {32, 32}, kOrange, Play},
        {"video_task.png", {16, 16}, kBlue, Film},
        {"icon_help.png", {16, 16}, kBlue, Question},
        {"Split_moveup.png", {16, 16}, kSlate, ArrowUp},
        {"Split_movedown.png", {16, 16}, kSlate, ArrowDown},
        {"split_new.png", {16, 16}, kGreen, Plus},
        {"split_set_in.png", {16, 16}, kSlate, MarkIn},
        {"split_set_out.png", {16, 16}, kSlate, MarkOut},
        {"split_avg.png", {16, 16}, kPurple, EvenParts},
        {"split_remove.png", {16, 16}, kRed, Cross},
        {"split_jump.png", {16, 16}, kSlate, Jump},
        {"video_merge.png", {16, 16}, kPurple, Merge},
        {"split_task.png", {16, 16}, kOrange, Segment},
        {"Drive_DVD.png", {16, 16}, kSlate, Disc},
        {"Folder_DVD.png", {16, 16}, kOrange, Folder},
        {"IFO_DVD.png", {16, 16}, kBlue, Document},
        {"shutdown.png", {48, 48}, kRed, Power},
    };
    return pictures;
}

QImage Draw(const Picture& picture, int scale) {
    QImage image(picture.size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    // The half pixel inset puts the middle of the one pixel outline on pixel centres: at scale 1
    // the straight edges come out sharp, and no part of the outline is cut off by the image
    // border.
    const QRectF tile = QRectF(QPointF(0, 0), QSizeF(picture.size)).adjusted(0.5, 0.5, -0.5, -0.5);
    // Sizes need not be square, so the corner radius and the sign follow the shorter side. A 14 by
    // 15 picture has a tile of 13 by 14, a side of 13 and a radius of 2.6.
    const double side = std::min(tile.width(), tile.height());
    const double radius = side * 0.2;
    QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
    gradient.setColorAt(0, picture.tone.top);
    gradient.setColorAt(1, picture.tone.bottom);
    p.setPen(QPen(picture.tone.bottom.darker(125), 1));
    p.setBrush(gradient);
    p.drawRoundedRect(tile, radius, radius);

    const double inset = side * 0.21;
    // A centred square. For the 14 by 15 picture the inset is 2.73, leaving a sign box of 7.54
    // that starts at 3.23, 3.73.
    const QRectF square(tile.center().x() - side / 2 + inset, tile.center().y() - side / 2 + inset,
                        side - 2 * inset, side - 2 * inset);
    // The mean of both gradient ends, a flat colour that matches the tile exactly only at half
    // height, which is close enough for small cut-outs near the middle.
    const QColor hole =
        QColor::fromRgbF((picture.tone.top.redF() + picture.tone.bottom.redF()) / 2,
                         (picture.tone.top.greenF() + picture.tone.bottom.greenF()) / 2,
                         (picture.tone.top.blueF() + picture.tone.bottom.blueF()) / 2);
    picture.sign(p, square, hole);
    return image;
}

// The picture behind the empty task list, on its black: a drop area round the task sign and
// the two ways to fill the list.
QImage DrawMainBackground(int scale) {
    const QSize size(440, 250);
    // No alpha channel, since the result is stored as JPEG, which cannot hold one.
    QImage image(size * scale, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    const QRectF area = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(12, 12, -12, -12);
    p.setPen(QPen(QColor(0x4a, 0x52, 0x5e), 2, Qt::DashLine, Qt::RoundCap));
    p.setBrush(QColor(0x12, 0x15, 0x19));
    p.drawRoundedRect(area, 14, 14);

    const Picture sign{"", {72, 72}, kBlue, Film};
    // The tile is drawn at the same scale and placed in a 72 unit square, so at scale 2 its 144
    // pixels map one to one and are not resampled.
    const QImage tile = Draw(sign, scale);
    p.drawImage(QRectF(QPointF(area.center().x() - 36, area.top() + 30), QSizeF(72, 72)), tile);

    QFont heading;
    heading.setPixelSize(20);
    heading.setBold(true);
    p.setFont(heading);
    p.setPen(QColor(0xe6, 0xe9, 0xee));
    // The vertical offsets stack by hand: with the area starting at 12, the sign ends at 114, the
    // heading takes 130 to 160 and the hint 164 to 214, above the lower edge at 238. Moving one
    // means checking the rest.
    p.drawText(QRectF(area.left(), area.top() + 118, area.width(), 30), Qt::AlignCenter,
               QStringLiteral("Drop video files here"));
    QFont line;
    // Sizes in pixels rather than points keep the text in proportion to the picture whatever the
    // screen's resolution; the painter's scale doubles them for the dense copy.
    line.setPixelSize(14);
    p.setFont(line);
    p.setPen(QColor(0x9b, 0xa5, 0xb1));
    p.drawText(QRectF(area.left(), area.top() + 152, area.width(), 50),
               Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("or use Add Files, Add Folder or Merge Files above,\n"
                              "then pick a format and press Convert Now!"));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // Must exist before fonts are used. It also removes the options Qt knows from argc and argv,
    // so the check below counts only what is left.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "skinpictures: cannot make %s\n", argv[1]);
        return 1;
    }
    auto save = [&folder](const char* name, const QImage& normal, const QImage& dense) {
        const QString file = QString::fromLatin1(name);
        const QString denseFile = file.left(file.size() - 4) + QStringLiteral("@2x.png");
        if (normal.save(folder.filePath(file)) && dense.save(folder.filePath(denseFile)))
            return true;
        std::fprintf(stderr, "skinpictures: cannot write %s\n", name);
        return false;
    };
    for (const Picture& picture : Pictures())
        if (!save(picture.file, Draw(picture, 1), Draw(picture, 2)))
            return 1;
    for (const Arrow& arrow : Arrows())
        if (!save(arrow.file, DrawArrow(arrow, 1), DrawArrow(arrow, 2)))
            return 1;
    if (!save("check_mark.png", DrawCheckMark(1), DrawCheckMark(2)))
        return 1;
    // The skin names this one as a JPEG.
    if (!DrawMainBackground(1).save(folder.filePath(QStringLiteral("MainBackground.jpg")), "JPG",
                                    92) ||
        !DrawMainBackground(2).save(folder.filePath(QStringLiteral("MainBackground@2x.jpg")), "JPG",
                                    92)) {
        // Written without the save helper, which would give the dense copy a .png name. This one
        // message covers a failure of either size.
        std::fprintf(stderr, "skinpictures: cannot write MainBackground.jpg\n");
        return 1;
    }
    return 0;
}

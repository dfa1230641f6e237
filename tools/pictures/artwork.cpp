/*
 * Paints pictures with QPainter, from small button glyphs to whole dialog backgrounds and the
 * frames of animations. Glyph shapes are given on a unit square; Grid maps them into the target
 * box, and glyphPath picks the outline that drawGlyph fills with one colour. drawDrawing first
 * hands the full-canvas scenes to their own functions and paints the other pictures through one
 * painter on a transparent image. animationFrames returns lists of frames instead. Many helpers
 * leave their pen and brush set on the shared painter, so a step that needs others must set them
 * first.
 */
#include "artwork.h"

#include "textsize.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace pictures {

namespace {

const QColor kInk(49, 49, 49);
const QColor kBlue(52, 120, 196);
const QColor kGreen(64, 160, 92);
const QColor kAmber(230, 150, 30);
const QColor kRed(210, 64, 56);

// Points of a glyph are given on a 0..1 square and mapped into the box.
struct Grid {
    QRectF box;
    QPointF at(qreal x, qreal y) const { return {box.left() + x * box.width(), box.top() + y * box.height()}; }
    // Lengths scale by the width alone, so circles and strokes stay even in a box that is not
    // square, while points from at() stretch with both sides.
    qreal len(qreal n) const { return n * box.width(); }
};

// The points joined in order, open.
QPainterPath polyline(const Grid& g, std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        const QPointF q = g.at(p.x(), p.y());
        // The first point must be a move: a line added to an empty path would start at (0, 0) of
        // the picture.
        if (first)
            path.moveTo(q);
        else
            path.lineTo(q);
        first = false;
    }
    return path;
}

// The same points as polyline, joined back to the first so that the shape has an edge on that side
// too.
QPainterPath polygon(const Grid& g, std::initializer_list<QPointF> points)
{
    QPainterPath path = polyline(g, points);
    path.closeSubpath();
    return path;
}

QPainterPath rect(const Grid& g, qreal x, qreal y, qreal w, qreal h)
{
    QPainterPath path;
    // Both corners are mapped through the grid, so width and height follow the box's own sides,
    // unlike lengths from len().
    path.addRect(QRectF(g.at(x, y), g.at(x + w, y + h)));
    return path;
}

// A stroke of the given width (share of the box) turned into a fillable outline.
QPainterPath stroke(const QPainterPath& line, const Grid& g, qreal width, Qt::PenCapStyle cap = Qt::RoundCap)
{
    QPainterPathStroker stroker;
    stroker.setWidth(g.len(width));
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line);
}

// The caps are round, so the drawn line reaches half its width past both end points.
QPainterPath line(const Grid& g, std::initializer_list<QPointF> points, qreal width)
{
    return stroke(polyline(g, points), g, width);
}

// Stays in the left half of the square, up to x 0.5, which leaves the right half for sound waves
// or the mute cross.
QPainterPath speaker(const Grid& g)
{
    return polygon(g, {{0.05, 0.36}, {0.25, 0.36}, {0.5, 0.12}, {0.5, 0.88}, {0.25, 0.64}, {0.05, 0.64}});
}

QPainterPath arc(const Grid& g, qreal radius, qreal width)
{
    QPainterPath path;
    const QPointF c = g.at(0.45, 0.5);
    const qreal r = g.len(radius);
    // Qt counts angles counterclockwise from three o'clock, so 45 with a sweep of -90 runs from
    // upper right to lower right and bulges away from the speaker. The move to the arc's start
    // keeps a stray line from being joined to it.
    path.arcMoveTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 45);
    path.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 45, -90);
    return stroke(path, g, width, Qt::FlatCap);
}

QPainterPath corners(const Grid& g, bool outward)
{
    // Four L-shaped corners: at the box's corners pointing out (full screen),
    // or set in and pointing in (back to the window).
    QPainterPath all;
    // c is where the corner's bend lies and e where its two arms end. Outward the bend is at (0,
    // 0) with arms to 0.36; inward it is at (0.36, 0.36) with arms back to 0. Outward strokes are
    // centred on the box's edge, so they stick out of it by half their width, 0.065.
    const qreal c = outward ? 0.0 : 0.36;
    const qreal e = outward ? 0.36 : 0.0;
    for (int cx = 0; cx < 2; ++cx)
        for (int cy = 0; cy < 2; ++cy) {
            // X and Y mirror the top left corner into the other three: with cx 1, an x of 0.36
            // becomes 0.64.
            auto X = [&](qreal v) { return cx ? 1.0 - v : v; };
            auto Y = [&](qreal v) { return cy ? 1.0 - v : v; };
            all.addPath(line(g, {{X(c), Y(e)}, {X(c), Y(c)}, {X(e), Y(c)}}, 0.13));
        }
    return all;
}

// Walks once round the centre in 16 equal sectors that alternate between the outer and the inner
// radius, then cuts out a round hole.
QPainterPath gear(const Grid& g)
{
    QPainterPath path;
    const QPointF c = g.at(0.5, 0.5);
    const int teeth = 8;
    const qreal outer = g.len(0.48), inner = g.len(0.34);
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal r = (i % 2 == 0) ? outer : inner;
        for (int k = 0; k < 2; ++k) {
            // A sector spans 22.5 degrees and the first is centred on angle 0, from -11.25 to
            // 11.25. Its second point has the same angle as the next sector's first, so the step
            // between the radii is a straight radial flank.
            const qreal angle = (i + k) * M_PI / teeth - M_PI / (teeth * 2);
            const QPointF p(c.x() + r * qCos(angle), c.y() + r * qSin(angle));
            if (i == 0 && k == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
    }
    path.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, g.len(0.15), g.len(0.15));
    return path.subtracted(hole);
}

QPainterPath house(const Grid& g)
{
    QPainterPath roof = polygon(g, {{0.5, 0.06}, {0.96, 0.5}, {0.82, 0.5}, {0.82, 0.92}, {0.18, 0.92}, {0.18, 0.5}, {0.04, 0.5}});
    // The door reaches from 0.6 down to the floor line at 0.92, so it is open at the bottom, and
    // what lies behind the glyph shows through it.
    return roof.subtracted(rect(g, 0.41, 0.6, 0.18, 0.32));
}

QPainterPath bubble(const Grid& g)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(g.at(0.04, 0.1), g.at(0.96, 0.72)), g.len(0.16), g.len(0.16));
    // The tail's two upper points lie inside the rounded body, which ends at 0.72. Uniting the
    // shapes removes the overlap, which the path's odd-even filling would otherwise leave empty.
    path = path.united(polygon(g, {{0.22, 0.6}, {0.44, 0.7}, {0.16, 0.92}}));
    for (int i = 0; i < 3; ++i) {
        QPainterPath dot;
        // The dots sit at x 0.3, 0.5 and 0.7 and are cut out of the bubble, so they take the
        // colour of the background.
        dot.addEllipse(g.at(0.3 + i * 0.2, 0.41), g.len(0.065), g.len(0.065));
        path = path.subtracted(dot);
    }
    return path;
}

QPainterPath person(const Grid& g)
{
    QPainterPath path;
    path.addEllipse(g.at(0.5, 0.3), g.len(0.2), g.len(0.2));
    QPainterPath body;
    body.moveTo(g.at(0.1, 0.96));
    body.cubicTo(g.at(0.1, 0.58), g.at(0.9, 0.58), g.at(0.9, 0.96));
    body.closeSubpath();
    // The shoulders' curve peaks at about y 0.675 and the head ends at 0.5, so the two parts stay
    // apart and need no uniting.
    path.addPath(body);
    return path;
}

QPainterPath questionMark(const Grid& g)
{
    QPainterPath hook;
    hook.moveTo(g.at(0.3, 0.32));
    hook.cubicTo(g.at(0.3, 0.06), g.at(0.72, 0.06), g.at(0.72, 0.3));
    hook.cubicTo(g.at(0.72, 0.46), g.at(0.5, 0.46), g.at(0.5, 0.64));
    // The hook is an open curve that gets its body from the stroke. With its round cap it ends at
    // 0.71, which leaves a gap above the dot that starts at 0.78.
    QPainterPath path = stroke(hook, g, 0.14);
    path.addEllipse(g.at(0.5, 0.86), g.len(0.08), g.len(0.08));
    return path;
}

QPainterPath exportArrow(const Grid& g)
{
    QPainterPath tray = line(g, {{0.1, 0.58}, {0.1, 0.92}, {0.9, 0.92}, {0.9, 0.58}}, 0.12);
    // The shaft and the head overlap at the tip. A stroked outline uses the winding fill rule and
    // the added parts are filled under it, so the overlap stays solid.
    tray.addPath(line(g, {{0.5, 0.66}, {0.5, 0.1}}, 0.12));
    tray.addPath(line(g, {{0.26, 0.34}, {0.5, 0.1}, {0.74, 0.34}}, 0.12));
    return tray;
}

// The one table from a glyph's name to its outline. Values without a glyph give an empty path,
// which drawGlyph reports as false.
QPainterPath glyphPath(Art art, const Grid& g)
{
    switch (art) {
    case Art::Play: return polygon(g, {{0.22, 0.08}, {0.9, 0.5}, {0.22, 0.92}});
    case Art::Pause: {
        QPainterPath p = rect(g, 0.18, 0.1, 0.22, 0.8);
        p.addPath(rect(g, 0.6, 0.1, 0.22, 0.8));
        return p;
    }
    case Art::Stop: return rect(g, 0.14, 0.14, 0.72, 0.72);
    case Art::Back: {
        // The second triangle's tip touches the first one's base at x 0.5, so the pair reads as a
        // double arrow; Forward mirrors this.
        QPainterPath p = polygon(g, {{0.5, 0.14}, {0.5, 0.86}, {0.04, 0.5}});
        p.addPath(polygon(g, {{0.96, 0.14}, {0.96, 0.86}, {0.5, 0.5}}));
        return p;
    }
    case Art::Forward: {
        QPainterPath p = polygon(g, {{0.04, 0.14}, {0.5, 0.5}, {0.04, 0.86}});
        p.addPath(polygon(g, {{0.5, 0.14}, {0.96, 0.5}, {0.5, 0.86}}));
        return p;
    }
    case Art::FullScreen: return corners(g, true);
    case Art::Restore: return corners(g, false);
    case Art::Volume: {
        QPainterPath p = speaker(g);
        p.addPath(arc(g, 0.24, 0.09));
        p.addPath(arc(g, 0.42, 0.09));
        return p;
    }
    case Art::Mute: {
        QPainterPath p = speaker(g);
        p.addPath(line(g, {{0.64, 0.32}, {0.96, 0.68}}, 0.11));
        p.addPath(line(g, {{0.64, 0.68}, {0.96, 0.32}}, 0.11));
        return p;
    }
    case Art::Close: {
        QPainterPath p = line(g, {{0.16, 0.16}, {0.84, 0.84}}, 0.16);
        p.addPath(line(g, {{0.16, 0.84}, {0.84, 0.16}}, 0.16));
        return p;
    }
    case Art::Minimise: return rect(g, 0.12, 0.66, 0.76, 0.16);
    case Art::Maximise: {
        QPainterPath p = rect(g, 0.1, 0.12, 0.8, 0.76);
        // The cut-out leaves a frame 0.13 wide at the sides and bottom but 0.2 at the top, like a
        // window with its title bar.
        return p.subtracted(rect(g, 0.23, 0.32, 0.54, 0.43));
    }
    case Art::Settings: return gear(g);
    case Art::Home: return house(g);
    // The bars are united because they cross: merely added, the shared middle would be counted
    // twice and stay unfilled.
    case Art::Expand: return rect(g, 0.1, 0.4, 0.8, 0.2).united(rect(g, 0.4, 0.1, 0.2, 0.8));
    case Art::Reduce: return rect(g, 0.1, 0.4, 0.8, 0.2);
    case Art::Knob: {
        QPainterPath p;
        p.addEllipse(g.at(0.5, 0.5), g.len(0.22), g.len(0.22));
        return p;
    }
    case Art::Chats: return bubble(g);
    case Art::Contacts: return person(g);
    case Art::Tips: return questionMark(g);
    case Art::Export: return exportArrow(g);
    default: return QPainterPath();
    }
}

// Saves and restores the painter, so a glyph can be drawn in the middle of other work without
// changing the caller's pen, brush or smoothing.
void fillPath(QPainter& p, const QPainterPath& path, const QColor& ink)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(path);
    p.restore();
}

void fillGlyph(QPainter& p, Art art, const QRectF& box, const QColor& ink)
{
    fillPath(p, glyphPath(art, Grid{box}), ink);
}

// The side is a share of the shorter edge: in an area of 40 by 20 with share 0.5 it is 10, placed
// at (15, 5).
QRectF centredSquare(const QRectF& area, qreal share)
{
    const qreal side = qMin(area.width(), area.height()) * share;
    return QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
}

// Leaves its outline pen and shaded brush on the painter.
void disc(QPainter& p, const QRectF& area, const QColor& colour)
{
    QLinearGradient shade(area.topLeft(), area.bottomLeft());
    shade.setColorAt(0, colour.lighter(118));
    shade.setColorAt(1, colour.darker(108));
    p.setPen(QPen(colour.darker(125), 1));
    p.setBrush(shade);
    // The outline is one pixel wide and centred on the edge, so insetting by half a pixel keeps it
    // whole inside the area.
    p.drawEllipse(area.adjusted(0.5, 0.5, -0.5, -0.5));
}

// A bold mark ("i", "!", "?") centred in the area.
void mark(QPainter& p, const QRectF& area, const QString& text, const QColor& ink, qreal share = 0.7)
{
    p.setPen(ink);
    // The size follows the area's height but does not fall below 6, so tiny icons still ask for a
    // usable font.
    p.setFont(textsize::font("Arial", qMax(6, int(area.height() * share)), QFont::Black));
    p.drawText(area, Qt::AlignCenter, text);
}

// Unlike cross, this leaves its brush on the painter and takes smoothing as the caller has set it.
void check(QPainter& p, const QRectF& box, const QColor& ink)
{
    const Grid g{box};
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(line(g, {{0.22, 0.52}, {0.42, 0.72}, {0.78, 0.3}}, 0.13));
}

void cross(QPainter& p, const QRectF& box, const QColor& ink)
{
    fillGlyph(p, Art::Close, box, ink);
}

void warningTriangle(QPainter& p, const QRectF& area)
{
    const Grid g{area};
    QPainterPath tri = polygon(g, {{0.5, 0.04}, {0.97, 0.92}, {0.03, 0.92}});
    QLinearGradient shade(area.topLeft(), area.bottomLeft());
    shade.setColorAt(0, kAmber.lighter(120));
    shade.setColorAt(1, kAmber);
    p.setPen(QPen(kAmber.darker(130), 1));
    p.setBrush(shade);
    p.drawPath(tri);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The bar of the exclamation mark ends at 0.655 with its round cap, and the dot starts at 0.7,
    // so they stay separate.
    p.drawPath(line(g, {{0.5, 0.34}, {0.5, 0.6}}, 0.11));
    p.drawEllipse(g.at(0.5, 0.76), g.len(0.06), g.len(0.06));
}

void emptyTray(QPainter& p, const QRectF& box, const QColor& ink)
{
    const Grid g{box};
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    QPainterPath tray = line(g, {{0.08, 0.5}, {0.22, 0.16}, {0.78, 0.16}, {0.92, 0.5}}, 0.09);
    QPainterPath base;
    base.addRoundedRect(QRectF(g.at(0.06, 0.5), g.at(0.94, 0.86)), g.len(0.06), g.len(0.06));
    // The strip between 0.45 and 0.5 lies above the base and removes nothing. What is cut is the
    // notch from x 0.34 to 0.66, narrowing down to y 0.62.
    base = base.subtracted(polygon(g, {{0.06, 0.5}, {0.34, 0.5}, {0.42, 0.62}, {0.58, 0.62}, {0.66, 0.5}, {0.94, 0.5}, {0.94, 0.45}, {0.06, 0.45}}));
    p.drawPath(tray);
    p.drawPath(base);
}

// Scales with the area, as it is used both at 80 pixels in the about box and at 18 in the title
// bar. Smoothing is left to the caller.
void appIcon(QPainter& p, const QRectF& area)
{
    const qreal r = area.width() * 0.2;
    QLinearGradient shade(area.topLeft(), area.bottomLeft());
    shade.setColorAt(0, kBlue.lighter(125));
    shade.setColorAt(1, kBlue.darker(115));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    p.setBrush(Qt::white);
    // The bubble is raised by 4% of the height, towards the side away from the badge below.
    p.drawPath(glyphPath(Art::Chats, Grid{centredSquare(area, 0.62).translated(0, -area.height() * 0.04)}));
    // A green arrow turning back: the chat brought back.
    const QRectF badge(area.right() - area.width() * 0.42, area.bottom() - area.height() * 0.42, area.width() * 0.38,
                       area.height() * 0.38);
    p.setBrush(kGreen);
    // The white ring parts the badge from the bubble. It is 2 wide for an area of 80, and stays at
    // 1 for an area of 18, where a fortieth would be 0.45.
    p.setPen(QPen(Qt::white, qMax(1.0, area.width() / 40)));
    p.drawEllipse(badge);
    const Grid g{badge.adjusted(badge.width() * 0.22, badge.height() * 0.22, -badge.width() * 0.22, -badge.height() * 0.22)};
    QPainterPath turn;
    turn.arcMoveTo(g.box, 90);
    // Runs counterclockwise from the top by three quarters, past the left and the bottom to the
    // right side, so the upper right quarter stays open.
    turn.arcTo(g.box, 90, 270);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(stroke(turn, g, 0.2, Qt::FlatCap));
    // The head sits on the arc's start at the top and points right into the open quarter. Its
    // upper point is at -0.22, above the grid's box, which the inset of the badge leaves room for.
    p.drawPath(polygon(g, {{0.5, -0.22}, {0.86, 0.0}, {0.5, 0.22}}));
}

// With smooth off, edges get no blended shades, so the picture keeps to its few flat colours; the
// animated scene draws it that way.
void phone(QPainter& p, const QRectF& body, bool smooth)
{
    const qreal r = body.width() * 0.16;
    p.setRenderHint(QPainter::Antialiasing, smooth);
    p.setPen(QPen(QColor(40, 44, 52), 2));
    p.setBrush(QColor(58, 62, 72));
    p.drawRoundedRect(body, r, r);
    // The strip below the screen is 16% of the height and the round button is centred 8% above the
    // bottom, so the two shares must change together.
    const QRectF screen = body.adjusted(body.width() * 0.08, body.height() * 0.12, -body.width() * 0.08, -body.height() * 0.16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 176, 232));
    p.drawRect(screen);
    // Three chat lines on the screen.
    p.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i) {
        const qreal y = screen.top() + screen.height() * (0.18 + i * 0.26);
        // The middle line starts at 0.34 and ends at 0.9, the mirror of the others, which run from
        // 0.1 to 0.66, like an answer from the other side.
        const qreal x = i == 1 ? screen.left() + screen.width() * 0.34 : screen.left() + screen.width() * 0.1;
        p.drawRoundedRect(QRectF(x, y, screen.width() * 0.56, screen.height() * 0.14), 3, 3);
    }
    p.setBrush(QColor(200, 204, 212));
    const qreal b = body.width() * 0.16;
    p.drawEllipse(QPointF(body.center().x(), body.bottom() - body.height() * 0.08), b / 2, b / 2);
}

// The lid and base follow the area, but the screen's border, bar and text lines use fixed pixels,
// so the area must be large enough to hold them.
void laptop(QPainter& p, const QRectF& area, bool smooth)
{
    p.setRenderHint(QPainter::Antialiasing, smooth);
    const QRectF lid(area.left() + area.width() * 0.1, area.top(), area.width() * 0.8, area.height() * 0.78);
    p.setPen(QPen(QColor(40, 44, 52), 2));
    p.setBrush(QColor(70, 74, 84));
    p.drawRoundedRect(lid, 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 240, 246));
    p.drawRect(lid.adjusted(8, 8, -8, -8));
    p.setBrush(kBlue);
    p.drawRect(QRectF(lid.left() + 8, lid.top() + 8, lid.width() - 16, 14));
    p.setBrush(QColor(190, 196, 206));
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(lid.left() + 18, lid.top() + 32 + i * 18, (lid.width() - 36) * (i % 2 ? 0.6 : 0.85), 8));
    p.setPen(QPen(QColor(40, 44, 52), 2));
    p.setBrush(QColor(150, 156, 166));
    QPainterPath base;
    // The base widens from the lid's lower edge to the full area and ends in a front edge 6 pixels
    // high.
    base.moveTo(area.left(), area.bottom() - 6);
    base.lineTo(area.left() + area.width() * 0.1, lid.bottom());
    base.lineTo(area.right() - area.width() * 0.1, lid.bottom());
    base.lineTo(area.right(), area.bottom() - 6);
    base.lineTo(area.right(), area.bottom());
    base.lineTo(area.left(), area.bottom());
    base.closeSubpath();
    p.drawPath(base);
}

// The cable from the phone's foot to the laptop's side, as a list of points.
QPainterPath cablePath(const QRectF& phoneBody, const QRectF& laptopArea)
{
    QPainterPath path;
    const QPointF from(phoneBody.center().x(), phoneBody.bottom());
    // The tenth of the width repeats the lid's inset in laptop, so the cable's end moves off the
    // lid's left side if just one of them changes.
    const QPointF to(laptopArea.left() + laptopArea.width() * 0.1, laptopArea.bottom() - 14);
    path.moveTo(from);
    // The first control point lies straight below the phone, so the cable leaves downwards; the
    // second lies left of the laptop, so it arrives almost level. For idlePhone the curve runs
    // from (114, 194) to (308, 176).
    path.cubicTo(QPointF(from.x(), from.y() + 50), QPointF(to.x() - 120, to.y() + 10), to);
    return path;
}

// Takes the path ready made so that the animation can send its pulses along the very same curve.
void cable(QPainter& p, const QPainterPath& path, bool smooth)
{
    p.setRenderHint(QPainter::Antialiasing, smooth);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(150, 156, 166), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    // Plug at the laptop's end.
    const QPointF end = path.pointAtPercent(1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 116, 126));
    p.drawRect(QRectF(end.x() - 14, end.y() - 6, 14, 12));
}

// Without flags the text is centred and wrapped. Passing flags replaces both, so left-aligned
// callers name the word wrap again when they want it.
void caption(QPainter& p, const QRectF& area, const QString& text, int pixels, const QColor& ink, bool bold = false,
             int flags = Qt::AlignCenter | Qt::TextWordWrap)
{
    p.setPen(ink);
    p.setFont(textsize::font("Tahoma", pixels, bold ? QFont::Bold : QFont::Normal));
    p.drawText(area, flags, text);
}

void idlePhone(QImage& image)
{
    image.fill(Qt::white);
    QPainter p(&image);
    const QRectF body(70, 34, 88, 160);
    const QRectF computer(290, 60, 180, 130);
    // The cable goes first, so that the phone and the laptop are painted over its ends.
    cable(p, cablePath(body, computer), true);
    phone(p, body, true);
    laptop(p, computer, true);
    caption(p, QRectF(20, 218, image.width() - 40, 24), "Connect your iPhone, iPad or iPod touch with its USB cable",
            15, kInk, true);
    caption(p, QRectF(20, 246, image.width() - 40, 40),
            "or choose an iTunes backup of it from the list above", 13, QColor(100, 104, 112));
}

void noData(QImage& image, const QColor& colour)
{
    // What lies outside the rounded corners stays transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(118), 1));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // The message label stands at (50, 20, 331, 41) over this picture.
    disc(p, QRectF(8, 22, 36, 36), kAmber);
    emptyTray(p, centredSquare(QRectF(8, 22, 36, 36), 0.6), Qt::white);
    p.setPen(QPen(colour.darker(112), 1));
    // The half pixel puts the one-pixel line on a single row, where smoothing would otherwise
    // spread it over two. At 70.5 it clears the label, which ends at 61.
    p.drawLine(QPointF(50, 70.5), QPointF(image.width() - 20, 70.5));
    caption(p, QRectF(50, 78, image.width() - 70, 44),
            "The backup holds no records of this kind. Connect another device, or choose another backup from the list.",
            12, QColor(120, 84, 30), false, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
}

void about(QImage& image, const QColor& colour)
{
    image.fill(colour);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF banner(0, 0, image.width(), 170);
    QLinearGradient shade(banner.topLeft(), banner.bottomLeft());
    shade.setColorAt(0, kBlue.lighter(120));
    shade.setColorAt(1, kBlue.darker(110));
    p.fillRect(banner, shade);
    // The icon is centred in the banner: 46 plus 80 plus the 44 left below give its height of 170.
    appIcon(p, QRectF(40, 46, 80, 80));
    caption(p, QRectF(140, 50, image.width() - 160, 40), "Chatmend", 32, Qt::white, true, Qt::AlignLeft | Qt::AlignVCenter);
    caption(p, QRectF(142, 92, image.width() - 160, 40), "WhatsApp chats and contacts from iPhone backups",
            13, QColor(226, 236, 250), false, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    // The texts of the box stand from y 190; the OK button at y 380.
    p.setPen(QPen(colour.darker(112), 1));
    p.drawLine(QPointF(40, 366.5), QPointF(image.width() - 40, 366.5));
    p.setPen(QPen(colour.darker(125), 1));
    // Without this the frame's rectangle would be filled with the last brush and hide what was
    // painted before it.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void messageBackground(QImage& image, const QColor& colour, bool locked)
{
    image.fill(colour);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The strip at the bottom is taller for the locked form. In an image 200 high, the plain
    // form's strip starts at 144 and its line covers row 143.
    const int band = locked ? 70 : 56;
    p.fillRect(QRectF(0, image.height() - band, image.width(), band), colour.darker(106));
    p.setPen(QPen(colour.darker(118), 1));
    p.drawLine(QPointF(0, image.height() - band - 0.5), QPointF(image.width(), image.height() - band - 0.5));
    if (locked) {
        // A padlock above the notice line (the notice stands at y 150).
        const QRectF body(image.width() / 2.0 - 30, 62, 60, 50);
        QPainterPath shackle;
        shackle.moveTo(body.left() + 14, body.top());
        shackle.lineTo(body.left() + 14, body.top() - 12);
        // The arc's box is 32 wide, the distance between the legs, and its middle lies 12 above
        // the body, where the left leg ends. A sweep of -180 therefore carries on over the top to
        // the right leg without a break.
        shackle.arcTo(QRectF(body.left() + 14, body.top() - 32, 32, 40), 180, -180);
        shackle.lineTo(body.right() - 14, body.top());
        p.setPen(QPen(kAmber, 8));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shackle);
        p.setPen(Qt::NoPen);
        p.setBrush(kAmber.darker(108));
        // Painted after the shackle, so that the body covers the feet of its thick stroke.
        p.drawRoundedRect(body, 8, 8);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(body.center().x(), body.center().y() - 4), 6, 6);
        p.drawRect(QRectF(body.center().x() - 2.5, body.center().y(), 5, 12));
    }
    p.setPen(QPen(colour.darker(125), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void photoPlaceholder(QPainter& p, const QRectF& area)
{
    p.fillRect(area, QColor(214, 226, 238));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 214, 92));
    // Both radii come from the height, which keeps the sun round in a wide or narrow area.
    p.drawEllipse(QPointF(area.left() + area.width() * 0.72, area.top() + area.height() * 0.3), area.height() * 0.12,
                  area.height() * 0.12);
    p.setBrush(QColor(104, 150, 110));
    QPainterPath hills;
    hills.moveTo(area.bottomLeft());
    hills.lineTo(area.left() + area.width() * 0.32, area.top() + area.height() * 0.42);
    hills.lineTo(area.left() + area.width() * 0.52, area.top() + area.height() * 0.7);
    hills.lineTo(area.left() + area.width() * 0.7, area.top() + area.height() * 0.52);
    hills.lineTo(area.bottomRight());
    hills.closeSubpath();
    p.drawPath(hills);
}

void videoPlaceholder(QPainter& p, const QRectF& area)
{
    p.fillRect(area, QColor(52, 54, 62));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 31, 36));
    p.drawRect(QRectF(area.left(), area.top(), area.width(), 10));
    p.drawRect(QRectF(area.left(), area.bottom() - 10, area.width(), 10));
    p.setBrush(QColor(200, 200, 206));
    // The holes repeat every 12 pixels and the bound keeps the last one inside. From left 0 to
    // right 60 they start at 4, 16, 28, 40 and 52, and the last ends at 58.
    for (qreal x = area.left() + 4; x < area.right() - 6; x += 12) {
        p.drawRect(QRectF(x, area.top() + 3, 6, 4));
        p.drawRect(QRectF(x, area.bottom() - 7, 6, 4));
    }
    const QRectF round = centredSquare(area, 0.5);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(round);
    // The triangle's corners average 0.45 across its box, so it is moved slightly right to look
    // centred in the disc.
    fillGlyph(p, Art::Play, centredSquare(round, 0.5).translated(round.width() * 0.04, 0), QColor(52, 54, 62));
}

void grip(QPainter& p, const QRectF& area)
{
    p.setPen(QPen(QColor(120, 124, 132), 1.4));
    for (int i = 1; i <= 3; ++i) {
        // Distances run from the bottom right corner: 4, 8 and 12 in an area 16 wide. The height
        // uses the same distance, so the lines stay at 45 degrees.
        const qreal d = i * area.width() / 4;
        p.drawLine(QPointF(area.right() - d, area.bottom() - 1), QPointF(area.right() - 1, area.bottom() - d));
    }
}

void titleName(QPainter& p, const QRectF& area)
{
    appIcon(p, QRectF(4, (area.height() - 18) / 2, 18, 18));
    // appIcon leaves the painter without a pen, and text drawn that way would not show.
    p.setPen(Qt::white);
    p.setFont(textsize::font("Arial", 14, QFont::Bold));
    p.drawText(QRectF(28, 0, area.width() - 28, area.height()), Qt::AlignLeft | Qt::AlignVCenter, "Chatmend");
}

}  // namespace

// Paints nothing and returns false for a value that has no glyph, so the caller can choose another
// way to draw it.
bool drawGlyph(QPainter& painter, Art art, const QRectF& box, const QColor& ink)
{
    const QPainterPath path = glyphPath(art, Grid{box});
    if (path.isEmpty())
        return false;
    fillPath(painter, path, ink);
    return true;
}

void drawDrawing(QImage& image, Art art, const QColor& colour)
{
    // These scenes fill the image and open a painter of their own, so they return before the
    // shared painter below is made; an image takes one painter at a time.
    switch (art) {
    case Art::IdlePhone: idlePhone(image); return;
    case Art::NoData: noData(image, colour); return;
    case Art::About: about(image, colour); return;
    case Art::Message: messageBackground(image, colour, false); return;
    case Art::LockedMessage: messageBackground(image, colour, true); return;
    default: break;
    }
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all = QRectF(image.rect());
    // Inset by a pixel to keep smoothed edges off the image's border.
    const QRectF round = centredSquare(all, 1.0).adjusted(1, 1, -1, -1);
    switch (art) {
    case Art::Information:
    case Art::AboutIcon:
        disc(p, round, kBlue);
        mark(p, round, "i", Qt::white);
        break;
    case Art::Warning: warningTriangle(p, round); break;
    case Art::Error:
    case Art::Oops:
        disc(p, round, kRed);
        cross(p, centredSquare(round, 0.46), Qt::white);
        break;
    case Art::Success:
        disc(p, round, kGreen);
        check(p, round, Qt::white);
        break;
    case Art::MissingMedia:
        disc(p, round, kRed);
        mark(p, round, "!", Qt::white);
        break;
    case Art::HelpIcon:
        disc(p, round, kAmber);
        fillGlyph(p, Art::Tips, centredSquare(round, 0.62), Qt::white);
        break;
    case Art::HomeIcon: fillGlyph(p, Art::Home, round, kGreen); break;
    case Art::Speaker:
        disc(p, round, kGreen);
        fillGlyph(p, Art::Volume, centredSquare(round, 0.6), Qt::white);
        break;
    case Art::AppIcon: appIcon(p, all); break;
    case Art::Person:
        p.fillRect(all, colour);
        // The box is inset at the sides and top but runs to the bottom edge. In a square image it
        // is taller than wide, yet the head stays round because its radius follows the width.
        fillGlyph(p, Art::Contacts, all.adjusted(all.width() * 0.1, all.height() * 0.1, -all.width() * 0.1, 0),
                  colour.darker(135));
        p.setPen(QPen(colour.darker(120), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    case Art::Photo: photoPlaceholder(p, all); break;
    case Art::Video: videoPlaceholder(p, all); break;
    case Art::Grip: grip(p, all); break;
    case Art::Badge:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(all, 4, 4);
        break;
    case Art::SortArrow:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(QPolygonF({QPointF(0, all.bottom()), QPointF(all.width() / 2, 0), QPointF(all.width(), all.bottom())}));
        break;
    case Art::TitleName: titleName(p, all); break;
    case Art::BubbleTop:
    case Art::BubbleBottom: {
        // The rounded ends of a speech bubble; the middle piece stretches between them.
        const qreal r = all.height() - 1;
        // The rectangle is made longer than the image so that its other two corners are cut off.
        // At height 9 the radius is 8 and the top piece runs to 19; its lower corners start at 11,
        // outside the picture.
        const QRectF body = art == Art::BubbleTop ? all.adjusted(0, 0, 0, r + 2) : all.adjusted(0, -r - 2, 0, 0);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(body, r, r);
        break;
    }
    // Values without a drawing become a plain area of the given colour.
    default: p.fillRect(all, colour); break;
    }
}

namespace {

std::vector<GifFrame> connecting(int w, int h, const QColor& colour)
{
    // The scene stays; only the pulses run along the cable, so nothing flashes.
    QImage scene(w, h, QImage::Format_RGB32);
    scene.fill(Qt::white);
    const QRectF body(90, 40, 96, 176);
    const QRectF computer(340, 70, 200, 150);
    const QPainterPath path = cablePath(body, computer);
    {
        QPainter p(&scene);
        cable(p, path, false);
        phone(p, body, false);
        laptop(p, computer, false);
    }
    std::vector<GifFrame> frames;
    const int count = 10;
    for (int f = 0; f < count; ++f) {
        QImage image = scene;
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        for (int k = 0; k < 3; ++k) {
            // The three pulses are a third of the way apart and advance a tenth per frame: frame 0
            // has 0, 0.33 and 0.67. The remainder wraps them, and a frame 10 would equal frame 0,
            // so the loop has no jump.
            const qreal t = std::fmod((f + k * count / 3.0) / count, 1.0);
            // Keeps the pulses between 4% and 94% of the cable, short of the plug's end.
            const QPointF at = path.pointAtPercent(0.04 + 0.9 * t);
            p.setBrush(colour);
            p.drawEllipse(at, 6, 6);
        }
        frames.push_back({image, 120});
    }
    return frames;
}

std::vector<GifFrame> loading(int w, int h, const QColor& colour)
{
    std::vector<GifFrame> frames;
    const int dots = 8;
    // One frame per dot, so the dark spot has gone round once when the loop starts again.
    for (int f = 0; f < dots; ++f) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(240, 240, 240));
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        const QPointF c(w / 2.0, h / 2.0);
        for (int i = 0; i < dots; ++i) {
            const qreal angle = i * 2 * M_PI / dots;
            // Counts how many frames ago the dark spot was at this dot; adding dots avoids a
            // negative remainder. In frame 2, dot 2 has age 0, dots 1 and 0 have 1 and 2 as the
            // fading tail, and dot 3 has 7.
            const int age = (f - i + dots) % dots;
            p.setBrush(age == 0 ? colour.darker(200) : age < 3 ? colour.darker(140) : colour);
            p.drawRect(QRectF(c.x() + 5.5 * qCos(angle) - 1.5, c.y() + 5.5 * qSin(angle) - 1.5, 3, 3));
        }
        frames.push_back({image, 100});
    }
    return frames;
}

std::vector<GifFrame> voice(int w, int h, const QColor& colour, bool incoming)
{
    std::vector<GifFrame> frames;
    // Frame f shows f bars, so the sound grows from the bare speaker to three bars and starts
    // over.
    for (int f = 0; f < 4; ++f) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        QPainter p(&image);
        if (!incoming) {
            // A sent message's sound runs the other way.
            p.translate(w, 0);
            p.scale(-1, 1);
        }
        const QColor ink = colour.darker(250);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // The speaker's points are fixed pixels centred on y 9, while the bars are centred on the
        // image's height, so they line up at a height of 18.
        p.drawPolygon(QPolygonF({QPointF(3, 7), QPointF(7, 7), QPointF(11, 3), QPointF(11, 15), QPointF(7, 11), QPointF(3, 11)}));
        for (int bar = 0; bar < f; ++bar) {
            const int bh = 6 + bar * 3;
            p.drawRect(QRectF(14 + bar * 5, (h - bh) / 2.0, 3, bh));
        }
        frames.push_back({image, 250});
    }
    return frames;
}

}  // namespace

std::vector<GifFrame> animationFrames(Art art, int width, int height, const QColor& colour)
{
    switch (art) {
    case Art::Connecting: return connecting(width, height, colour);
    case Art::Loading: return loading(width, height, colour);
    case Art::VoiceIn: return voice(width, height, colour, true);
    case Art::VoiceOut: return voice(width, height, colour, false);
    default: break;
    }
    // A value without an animation still gives one plain frame, so the list is not empty for any
    // value.
    std::vector<GifFrame> frames;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    frames.push_back({image, 100});
    return frames;
}

}  // namespace pictures

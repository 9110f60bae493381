/*
 * Paints 16 by 16 button glyphs with QPainter and hands them out as icons. glyphIcon looks a glyph
 * up in a map that lasts as long as the program; on the first request draw paints it twice, in
 * colour and in grey, and later requests get the stored icon. Since it makes pixmaps, it needs the
 * Qt application to exist before the first call.
 */
#include "app/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>

namespace {
void drawCheck(QPainter &p, QPointF offset, const QColor &color)
{
    QPainterPath path;
    path.moveTo(offset + QPointF(2, 8));
    path.lineTo(offset + QPointF(6, 12));
    path.lineTo(offset + QPointF(14, 3));
    p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

QPixmap draw(GlyphButton::Glyph glyph, bool disabled)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green = disabled ? QColor(150, 150, 150) : QColor(0, 128, 0);
    switch (glyph) {
    case GlyphButton::Glyph::All:
        // The darker tick lies one pixel left and down, the bright one on top is shifted the other
        // way, so both show.
        drawCheck(p, QPointF(-1, 1), green.darker(130));
        drawCheck(p, QPointF(1, -1), green);
        break;
    case GlyphButton::Glyph::Yes:
    case GlyphButton::Glyph::Ok:
        drawCheck(p, QPointF(0, 0), green);
        break;
    case GlyphButton::Glyph::Cancel:
        p.setPen(QPen(disabled ? QColor(150, 150, 150) : QColor(192, 0, 0), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
        break;
    case GlyphButton::Glyph::Stats: {
        const QColor bars[] = {QColor(0, 128, 128), QColor(192, 0, 0), QColor(0, 0, 160)};
        const int heights[] = {6, 12, 9};
        // Each bar's top is 14 minus its height, so the feet line up: the middle bar, 12 high,
        // runs from y 2 down to the base line at 14.
        for (int i = 0; i < 3; ++i)
            p.fillRect(QRect(2 + i * 5, 14 - heights[i], 4, heights[i]), disabled ? QColor(150, 150, 150) : bars[i]);
        p.setPen(disabled ? QColor(150, 150, 150) : Qt::black);
        p.drawLine(1, 14, 15, 14);
        break;
    }
    // Nothing is painted: the icon is a transparent square, not a null icon.
    case GlyphButton::Glyph::None:
        break;
    }
    return pixmap;
}
} // namespace

QIcon glyphIcon(GlyphButton::Glyph glyph)
{
    // Drawn once per kind: the eight column buttons share one.
    static std::map<GlyphButton::Glyph, QIcon> drawn;
    auto [it, added] = drawn.try_emplace(glyph);
    if (added) {
        it->second.addPixmap(draw(glyph, false), QIcon::Normal);
        it->second.addPixmap(draw(glyph, true), QIcon::Disabled); // the two images of a glyph
    }
    return it->second;
}

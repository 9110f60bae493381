/*
 * Measures the width a caption can take by starting from its parent's inner right edge and
 * shrinking to the nearest sibling on its row.
 */
#include "app/caption_room.h"

#include "app/shape.h"

#include <QGroupBox>
#include <QList>
#include <QRect>
#include <QWidget>

namespace {

// Where a control stands in the way of a caption: a figure only where it is painted.
QRect footprint(const QWidget *w)
{
    if (const auto *shape = qobject_cast<const ShapeWidget *>(w))
        return shape->figureRect().translated(w->pos());
    return w->geometry();
}

} // namespace

int captionRoom(const QWidget *caption)
{
    const QWidget *parent = caption->parentWidget();
    const int frame = qobject_cast<const QGroupBox *>(parent) ? 2 : 0;
    int room = parent->width() - frame - caption->x();
    for (const QWidget *next : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QRect r = footprint(next);
        // QRect's bottom() is the last row inside, hence the + 1; a caption at y 10, 16 high,
        // ignores a control starting at 26.
        const bool sameRow = r.top() < caption->y() + caption->height() && caption->y() < r.bottom() + 1;
        if (next != caption && sameRow && r.left() > caption->x())
            room = qMin(room, r.left() - caption->x());
    }
    return room;
}

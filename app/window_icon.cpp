#include "app/window_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// Board cells, top row first: ' ' empty, 'B' black, 'R' red. Gravity holds,
// and the red diagonal runs from the bottom left corner to the top right one.
const char *const kCells[4] = {
    "   R",
    "  RB",
    " RBB",
    "RBRB",
};
} // namespace

QImage renderIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 64-unit square, like the SVG.
    painter.scale(size / 64.0, size / 64.0);

    QPainterPath board;
    board.addRoundedRect(QRectF(2, 2, 60, 60), 9, 9);
    painter.fillPath(board, QColor(0x00, 0x00, 0xA0)); // the window's background
    painter.setPen(QPen(QColor(0x60, 0x60, 0xE0), 2));
    painter.drawPath(board);

    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QPointF centre(11 + 14 * column, 11 + 14 * row);
            QColor fill = Qt::white;
            if (kCells[row][column] == 'B')
                fill = Qt::black;
            else if (kCells[row][column] == 'R')
                fill = QColor(0xFF, 0x00, 0x00);
            painter.setBrush(fill);
            painter.setPen(QPen(QColor(0xD8, 0xD8, 0xD8), 1.2));
            painter.drawEllipse(centre, 5.6, 5.6);
        }
    }
    return image;
}

QIcon windowIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(renderIcon(size)));
    return icon;
}

#include "app/shape.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

TShape::TShape(QWidget *parent, Kind kind) : QWidget(parent), m_kind(kind) {}

void TShape::setBrushColor(TColor color)
{
    if (m_brushColor != color) {
        m_brushColor = color;
        update();
    }
}

void TShape::setBrushStyle(BrushStyle style)
{
    m_brushStyle = style;
    update();
}

void TShape::setPenColor(TColor color)
{
    m_penColor = color;
    update();
}

void TShape::setPenStyle(PenStyle style)
{
    m_penStyle = style;
    update();
}

QRect TShape::figureRect() const
{
    if (m_kind != Kind::Circle)
        return rect();
    const int side = qMin(width(), height());
    return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

void TShape::drawFigure(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing, m_kind != Kind::Rectangle);
    QPen pen(toQColor(m_penColor));
    pen.setStyle(m_penStyle == PenStyle::Dash ? Qt::DashLine : Qt::SolidLine);
    painter.setPen(pen);
    painter.setBrush(QBrush(toQColor(m_brushColor),
                            m_brushStyle == BrushStyle::BDiagonal ? Qt::BDiagPattern : Qt::SolidPattern));

    QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (m_kind) {
    case Kind::Circle: {
        // A circle takes the smaller side and sits in the middle.
        const qreal side = qMin(area.width(), area.height());
        area = QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
        painter.drawEllipse(area);
        break;
    }
    case Kind::Ellipse:
        painter.drawEllipse(area);
        break;
    case Kind::Rectangle:
        painter.drawRect(QRect(0, 0, width() - 1, qMax(0, height() - 1)));
        break;
    }
}

void TShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A hatch lines up with the window, so only solid figures are copied.
    if (m_brushStyle != BrushStyle::Solid || m_kind == Kind::Rectangle) {
        drawFigure(painter);
        return;
    }
    // The 64 discs of the board come in three looks: an antialiased ellipse
    // costs far more than a copy, so each look is drawn once and copied.
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("TShape:%1:%2x%3:%4:%5:%6:%7")
                            .arg(int(m_kind))
                            .arg(width())
                            .arg(height())
                            .arg(m_brushColor)
                            .arg(m_penColor)
                            .arg(int(m_penStyle))
                            .arg(ratio);
    QPixmap figure;
    if (!QPixmapCache::find(key, &figure)) {
        figure = QPixmap((QSizeF(size()) * ratio).toSize());
        figure.setDevicePixelRatio(ratio);
        figure.fill(Qt::transparent);
        QPainter onFigure(&figure);
        drawFigure(onFigure);
        onFigure.end();
        QPixmapCache::insert(key, figure);
    }
    painter.drawPixmap(0, 0, figure);
}

void TShape::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (onMouseDown)
        onMouseDown();
}

void TShape::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept(); // the press did the work; the release belongs to the figure too
}

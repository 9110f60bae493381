#include "app/shape.h"

#include <QMouseEvent>
#include <QPainter>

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

void TShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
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
